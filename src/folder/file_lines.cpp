/*
 * Words the result of one file, as lines for the user and as an entry for the report. file_lines
 * chooses the line by the result and by whether the run is a check, a dry run or a real one, while
 * report_entry puts the same facts into fields. The lines are joined from small notes that are
 * empty when they have nothing to say, so they can be appended without a test. Nothing is printed
 * here: the text goes back to the caller, split into output and errors. Lines show figures to one
 * decimal, and the report keeps loudness and peaks to three.
 */
#include "folder/file_lines.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/quoted_text.hpp"
#include "values/target_value.hpp"

namespace gainscout {
namespace {

constexpr std::string_view program = "gainscout-folder";

// The last case leaves the switch for the final return, so every path returns a name, and with no
// default a compiler can warn of an enumerator that was added without one.
std::string_view landing_name(Landing landing) {
  switch (landing) {
    case Landing::OnTarget: return "on-target";
    case Landing::HeldByPeak: return "held-by-peak";
    case Landing::OffTarget: break;
  }
  return "off-target";
}

// A figure in thousandths, the meter's own precision: what a prediction adds to it is no finer.
std::optional<double> thousandths(std::optional<double> value) {
  // A missing value stays missing, and an infinite one passes through unrounded: only finite
  // figures are rounded, as -16.04996 to -16.05.
  if (!value || !std::isfinite(*value)) return value;
  return std::round(*value * 1000) / 1000;
}

std::string target_text(float target) {
  std::string text;
  format_target(target, text);
  return text;
}

// "track 2": a track among several, as the figures of a line name it.
std::string track_number(std::size_t track) { return "track " + std::to_string(track); }

// Tracks of these two roles have a decision against the targets, which report_track writes out for
// both. copy_line uses this to leave the other tracks out of its figures and of its test against
// I.
bool normalizes(const TrackResult& track) {
  return track.role == TrackRole::Normalized || track.role == TrackRole::CopiedWhole;
}

// "I -16.0 LUFS, TP -1.3 dBTP, LRA 5.2 LU"
std::string input_figures(const MeteredTrack& figures) {
  return "I " + one_decimal(figures.i) + " LUFS, TP " + one_decimal(figures.shown_tp) +
         " dBTP, LRA " + one_decimal(figures.lra) + " LU";
}

// "6.3 LU below I -16, held by its true peak"
std::string below_note(const FolderSettings& settings, double level) {
  // The distance is positive when the level is under the target: I -16 and a level of -22.3 give
  // 6.3. It is taken from the run's I, so it does not suit a track whose own target differs, as in
  // an album.
  return one_decimal(static_cast<double>(settings.targets.i) - level) + " LU below I " +
         target_text(settings.targets.i) + ", held by its true peak";
}

// ", dynamic, as its range of 12.2 LU is above LRA 6" of a track that went through loudnorm's
// dynamic mode, with every cause; nothing for a linear one.
std::string dynamic_note(const TrackResult& track, const FolderSettings& settings) {
  if (track.decision.mode != TrackMode::Dynamic || !track.input) return {};
  const Targets& targets = settings.targets;
  // The causes are worked out again from the input's figures, with the track's own short-term
  // limit and not one from the settings. Without the input's figures there is nothing to work
  // from, hence the early return above.
  const DynamicCauses causes =
      dynamic_causes(targets, *track.input, track.decision.short_term_limit);
  std::vector<std::string> why;
  if (causes.held_lu) {
    why.push_back("its true peak holds one gain " + one_decimal(*causes.held_lu) + " LU below I");
  }
  if (causes.range) {
    why.push_back("its range of " + one_decimal(track.input->lra) + " LU is above LRA " +
                  target_text(targets.lra));
  }
  if (causes.short_term) {
    why.push_back("one gain takes its short-term loudness above " +
                  target_text(static_cast<float>(track.decision.short_term_limit)));
  }
  std::string note = ", dynamic";
  // The first cause follows ", as " and later ones " and ". With no cause found the note is just
  // ", dynamic".
  for (std::size_t at = 0; at < why.size(); ++at) note += (at == 0 ? ", as " : " and ") + why[at];
  return note;
}

// "; not compliant with ebu-r128: I -21.3 LUFS, not within 0.5 LU of -23", or nothing for a
// file that meets the standard or was not judged.
std::string verdict_note(const FileResult& result, const FolderSettings& settings) {
  if (!result.verdict || result.verdict->compliant) return {};
  std::string text = "; not compliant with " + settings.standard_name + ": ";
  for (std::size_t at = 0; at < result.verdict->misses.size(); ++at) {
    text += (at == 0 ? "" : "; ") + result.verdict->misses[at];
  }
  return text;
}

// "; album I -16.0 LUFS by a gain of +2.10 dB" of a track of an album ("; album in/quiet, I
// ..." where the run has several), with how far below I an album held by its peak is.
std::string album_note(const FileResult& result, const FolderSettings& settings) {
  if (!result.album) return {};
  const AlbumGain& gain = result.album->gain;
  // The loudness before the gain plus the gain is the level the album comes to: -18.1 LUFS and
  // +2.10 dB give -16.0.
  const double level = gain.loudness + gain.gain_db;
  std::string note =
      "; album " +
      (result.album->named ? album_text(result.album->folder, result.album->tags) + ", "
                           : std::string()) +
      "I " + one_decimal(level) + " LUFS by a gain of " + gain_text(gain.gain_db) + " dB";
  if (gain.held_by_peak) note += ", " + below_note(settings, level);
  return note;
}

// " (I -16.0 LUFS, TP -1.3 dBTP)" of each normalized track whose figures are known, "track K:
// " before each of several; with how far below I a track held by its peak is, and for one off
// target the targets it missed; then the album and the verdict.
std::string output_figures(const FileResult& result, const FolderSettings& settings) {
  std::string text;
  const std::vector<TrackResult>& tracks = result.tracks;
  for (std::size_t track = 0; track < tracks.size(); ++track) {
    const TrackResult& written = tracks[track];
    if (written.role != TrackRole::Normalized || !written.output) continue;
    // Empty text means that no track has been shown yet, so the parenthesis opens at the first
    // track with figures, not at track 0. Skipped tracks leave no stray separator.
    text += text.empty() ? " (" : "; ";
    if (tracks.size() > 1) text += track_number(track) + ": ";
    text += "I " + one_decimal(written.output->i) + " LUFS, TP " +
            one_decimal(written.output->shown_tp) + " dBTP" + dynamic_note(written, settings);
    // A track of an album is held against its own target, since the album's gain may put it away
    // from the run's I: a target of -14.0 and an output of -15.2 read as 1.2 LU below the album's
    // level. Other tracks are held against I.
    if (written.landing == Landing::HeldByPeak) {
      text +=
          ", " + (written.decision.of_album
                      ? one_decimal(static_cast<double>(written.targets.i) - written.output->i) +
                            " LU below the album's level, held by its true peak"
                      : below_note(settings, written.output->i));
    }
    if (written.landing == Landing::OffTarget) {
      text += ", off I " + target_text(written.targets.i) + " and TP " +
              target_text(settings.targets.tp) + " after " + std::to_string(written.retries) +
              (written.retries == 1 ? " correction" : " corrections");
    }
  }
  // The album and the verdict go inside the parentheses, so without a figure to open them both
  // notes are left out as well.
  if (text.empty()) return text;
  return text + album_note(result, settings) + verdict_note(result, settings) + ")";
}

// "copied: in/a.mp3 -> out/a.mp3 (I -16.1 LUFS, TP -1.5 dBTP, within 0.5 LU of I -16)"
std::string copy_line(std::string_view what, const FileResult& result, const MediaFile& file,
                      const FolderSettings& settings) {
  std::string text;
  for (std::size_t track = 0; track < result.tracks.size(); ++track) {
    const TrackResult& copied = result.tracks[track];
    if (!normalizes(copied) || !copied.input) continue;
    text += text.empty() ? " (" : "; ";
    if (result.tracks.size() > 1) text += track_number(track) + ": ";
    text += "I " + one_decimal(copied.input->i) + " LUFS, TP " +
            one_decimal(copied.input->shown_tp) + " dBTP";
  }
  // %g drops trailing zeros, so a bound of 0.5 shows as "0.5" and one of 1 as "1".
  char within[32];
  std::snprintf(within, sizeof within, "%g", settings.skip_within.value_or(0));
  // Each track within the bound of I, or some only of the level their true peak allows.
  const bool near_i = std::all_of(result.tracks.begin(), result.tracks.end(), [&](const auto& t) {
    // Tracks that the targets do not concern, or without figures, do not count against the file.
    // The 1e-9 lets a track right on the bound pass: -16.1 against -16 comes out a hair over 0.1
    // in floating point.
    return !normalizes(t) || !t.input ||
           std::abs(t.input->i - static_cast<double>(settings.targets.i)) <=
               settings.skip_within.value_or(0) + 1e-9;
  });
  const std::string where = near_i ? "I " + target_text(settings.targets.i)
                                   : std::string("the level that its true peak allows");
  return std::string(what) + ": " + shown_name(file.source) + " -> " + shown_name(file.target) +
         text + ", within " + within + " LU of " + where + verdict_note(result, settings) + ")\n";
}

// A dry run's line for each track: what was measured and what would be written.
std::string dry_run_lines(const FileResult& result, const MediaFile& file,
                          const FolderSettings& settings) {
  const std::string name = shown_name(file.source);
  const bool several = result.tracks.size() > 1;
  std::string lines;
  // Each track gets a whole line of its own, with the file's name repeated, unlike the other
  // lines, which join the tracks in one pair of parentheses.
  for (std::size_t track = 0; track < result.tracks.size(); ++track) {
    const TrackResult& planned = result.tracks[track];
    std::string line = "measured: " + name;
    if (several) line.append(1, ' ').append(track_label(track, planned.stream));
    line += ": ";
    if (planned.input) line += input_figures(*planned.input) + "; ";
    if (planned.role == TrackRole::Normalized) {
      const TrackDecision& decision = planned.decision;
      line += "would write " + shown_name(file.target) + " " +
              (decision.mode == TrackMode::Dynamic
                   ? std::string("dynamically")
                   : "linearly, by a gain of " + gain_text(decision.gain_db) + " dB") +
              " with " +
              (planned.encoding.encoder.empty() ? std::string("ffmpeg's default encoder")
                                                : planned.encoding.encoder);
      // A bit rate of 0 means that none is stated, so the line ends at the encoder's name.
      if (planned.encoding.bit_rate > 0) {
        line += " at " + std::to_string(planned.encoding.bit_rate) + " kb/s";
      }
      // Nothing has been written in a dry run, so the level comes from the prediction out of the
      // input's figures and the decision, where output_figures has a measured one.
      if (decision.held_by_peak && planned.input) {
        line += ", " + below_note(settings, predicted_output(*planned.input, decision).i);
      }
    } else {
      line += "would copy it unchanged";
    }
    lines += line + "\n";
  }
  return lines;
}

// --check-only: "compliant: in/a.wav (I -23.0 LUFS, TP -3.1 dBTP, LRA 4.0 LU)", or "not
// compliant: ..." with what it missed.
std::string check_line(const FileResult& result, const MediaFile& file,
                       const FolderSettings& settings) {
  std::string shown;
  const bool several = result.tracks.size() > 1;
  for (std::size_t track = 0; track < result.tracks.size(); ++track) {
    const TrackResult& checked = result.tracks[track];
    if (checked.role != TrackRole::Checked || !checked.input) continue;
    shown += shown.empty() ? " (" : "; ";
    if (several) shown += track_number(track) + ": ";
    shown += input_figures(*checked.input);
    // The short-term figure appears only when the standard sets a limit for it, the same condition
    // that report_track uses for its short-term fields.
    if (settings.standard && settings.standard->max_short_term) {
      shown += ", short-term at most " + one_decimal(checked.input->max_short_term) + " LUFS";
    }
  }
  if (!shown.empty()) shown += ")";
  // Compliance takes a verdict that says so. Without a verdict the line reads "not compliant" and
  // lists no misses.
  const bool compliant = result.verdict && result.verdict->compliant;
  std::string misses;
  if (!compliant && result.verdict) {
    for (const std::string& miss : result.verdict->misses) {
      misses += (misses.empty() ? ": " : "; ") + miss;
    }
  }
  return std::string(compliant ? "compliant: " : "not compliant: ") + shown_name(file.source) +
         shown + misses + "\n";
}

// Fills the fields that the track's role and figures call for and leaves the others at their
// defaults. Loudness and peaks are rounded to thousandths, but the gain is passed on as it was
// decided.
ReportTrack report_track(const TrackResult& result, std::size_t index,
                         const FolderSettings& settings) {
  ReportTrack track;
  // Counts from 0, as the "track K" of the lines does, so the two can be matched. The stream's
  // index is kept apart, as a file may hold streams other than audio.
  track.index = index;
  track.stream = result.stream.index;
  track.language = result.stream.language;
  track.title = result.stream.title;
  track.codec = std::string(result.stream.codec_name());
  if (result.input) {
    track.input_i = thousandths(result.input->i);
    track.input_tp = thousandths(result.input->shown_tp);
    track.input_lra = thousandths(result.input->lra);
    if (settings.standard && settings.standard->max_short_term) {
      track.input_max_short_term = thousandths(result.input->max_short_term);
    }
  }
  const Targets& targets = settings.targets;
  const TrackDecision& decision = result.decision;
  switch (result.role) {
    case TrackRole::Unchanged: track.action = "copied"; break;
    case TrackRole::Checked: track.action = "checked"; break;
    // A track copied with its whole file shares this branch, so that the report still shows the
    // targets and the gain decided for it. Only the action tells the two apart.
    case TrackRole::Normalized:
    case TrackRole::CopiedWhole:
      track.action = result.role == TrackRole::Normalized ? "normalized" : "copied";
      track.mode = decision.mode == TrackMode::Dynamic ? "dynamic" : "linear";
      track.target_i = targets.i;
      // A range of 0 in the decision means that it sets none of its own, and the run's LRA is
      // reported.
      track.target_lra =
          decision.range_lu != 0 ? static_cast<float>(decision.range_lu) : targets.lra;
      track.target_tp = targets.tp;
      track.gain_db = decision.gain_db;
      if (decision.mode == TrackMode::Dynamic) {
        // Only the dynamic mode has a limiter to report. Its ceiling may differ from the target: a
        // ceiling_db of -2.5 under a TP of -1 gives a limiter_tp of -2.5 while target_tp stays -1,
        // and a ceiling_db of 0 stands for the target itself.
        track.limiter_tp =
            decision.ceiling_db != 0 ? decision.ceiling_db : static_cast<double>(targets.tp);
      }
      // Without output figures there is no landing to report either, so both stay unset together.
      if (result.output) {
        track.output_i = thousandths(result.output->i);
        track.output_tp = thousandths(result.output->shown_tp);
        track.measured = result.measured;
        track.landing = landing_name(result.landing);
        // A track of an album lands by its album's level: on it, or held with the album by
        // the album's true peak.
        if (decision.of_album && result.landing == Landing::OnTarget) {
          // This replaces the "on-target" set just above. An album track that is held by its own
          // peak or off target keeps the name from landing_name.
          track.landing = decision.held_by_peak ? "held-with-album" : "on-album-level";
        }
      }
      track.retries = result.retries;
      break;
  }
  // Stands outside the switch because checked and normalized tracks alike can be judged. The
  // short-term figure is taken from what was judged, not from output, which a checked track may
  // lack.
  if (result.compliant) {
    track.compliant = result.compliant;
    if (settings.standard && settings.standard->max_short_term && result.judged) {
      track.output_max_short_term = thousandths(result.judged->max_short_term);
    }
  }
  return track;
}

// Each warning opens with the program's name, as these lines go to the errors, and names the track
// only when the warning belongs to one.
std::string warning_lines(const FileResult& result, const MediaFile& file) {
  std::string lines;
  for (const Warning& warning : result.warnings) {
    lines += std::string(program) + ": warning: " + shown_name(file.source) + ": " +
             (warning.track.empty() ? "" : warning.track + ": ") + warning.text + "\n";
  }
  return lines;
}

}  // namespace

// The lines and the report both take their words from here, so a changed name changes both.
std::string_view result_name(Result result) {
  switch (result) {
    case Result::Done: return "done";
    case Result::Copied: return "copied";
    case Result::OffTarget: return "off-target";
    case Result::Skipped: return "skipped";
    case Result::Ignored: return "ignored";
    case Result::Failed: return "failed";
    case Result::Interrupted: break;
  }
  return "interrupted";
}

// The title decides: without it the folder is shown, even when the tags name an artist.
std::string album_text(const std::string& folder, const AlbumTags& tags) {
  if (tags.title.empty()) return shown_name(folder);
  return quoted(tags.title) + (tags.artist.empty() ? "" : " by " + quoted(tags.artist));
}

std::string one_decimal(double value) {
  // Infinities and NaN are spelled out here so that they do not depend on the C library's printf.
  // NaN fails both comparisons and so comes last.
  if (!std::isfinite(value)) return value < 0 ? "-inf" : value > 0 ? "inf" : "nan";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  // "-0.0" says no more than "0.0".
  if (std::string_view(text) == "-0.0") return "0.0";
  return text;
}

// The sign is shown for a gain upwards too: 2.1 gives "+2.10" and -3 gives "-3.00".
std::string gain_text(double gain_db) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.2f", gain_db);
  return text;
}

FileLines file_lines(const FileResult& result, const MediaFile& file,
                     const FolderSettings& settings) {
  FileLines lines;
  // An interrupted file says nothing at all, not even its warnings, so this must come before they
  // are collected. The case at the end of the switch only completes it.
  if (result.result == Result::Interrupted) return lines;
  lines.errors = warning_lines(result, file);
  const std::string head = std::string(result_name(result.result)) + ": " + shown_name(file.source);
  switch (result.result) {
    // The failure is added after the warnings, not set over them. The details follow without a
    // line end being added, so they must bring their own.
    case Result::Failed: lines.errors += head + ": " + result.reason + "\n" + result.details; break;
    case Result::Skipped:
      // A quiet skip drops only this line: warnings collected above are still returned.
      if (!result.quiet) lines.output = head + ": " + result.reason + "\n";
      break;
    case Result::Ignored: lines.output = head + ": " + result.reason + "\n"; break;
    case Result::Copied:
      lines.output = copy_line(settings.dry_run ? "would copy" : "copied", result, file, settings);
      break;
    case Result::Done:
    case Result::OffTarget:
      // The check is tested first, so it decides the line when a dry run is set as well.
      if (settings.check_only) {
        lines.output = check_line(result, file, settings);
      } else if (settings.dry_run) {
        lines.output = dry_run_lines(result, file, settings);
      } else {
        lines.output =
            head + " -> " + shown_name(file.target) + output_figures(result, settings) + "\n";
      }
      break;
    case Result::Interrupted: break;
  }
  return lines;
}

ReportEntry report_entry(const FileResult& result, const MediaFile& file,
                         const FolderSettings& settings) {
  ReportEntry entry;
  entry.input = file.source;
  // A check names no output for a file it judged.
  const bool checked = settings.check_only && result.result == Result::Done;
  if (!checked) entry.output = file.target;
  entry.result = checked ? std::string("checked") : std::string(result_name(result.result));
  entry.reason = result.reason;
  for (const Warning& warning : result.warnings) {
    entry.warnings.push_back(warning.track.empty() ? warning.text
                                                   : warning.track + ": " + warning.text);
  }
  for (std::size_t track = 0; track < result.tracks.size(); ++track) {
    entry.tracks.push_back(report_track(result.tracks[track], track, settings));
  }
  if (result.album) {
    const AlbumGain& gain = result.album->gain;
    // thousandths returns an empty value only for an empty one, so it can be dereferenced here,
    // where a plain number goes in. The second level is summed before it is rounded, which keeps
    // two roundings from adding up.
    entry.album = ReportAlbum{result.album->folder,
                              result.album->tags,
                              *thousandths(gain.loudness),
                              gain.gain_db,
                              *thousandths(gain.loudness + gain.gain_db),
                              gain.held_by_peak};
  }
  // The standard is named only beside a verdict, so an entry without one was not judged.
  if (result.verdict) {
    entry.compliant = result.verdict->compliant;
    entry.standard = settings.standard_key;
  }
  return entry;
}

// The recorded settings go through shown_name like the two paths, while the run's own record is
// put in as it stands.
std::string redo_line(const MediaFile& file, const std::string& recorded,
                      const FolderSettings& settings) {
  return "redo: " + shown_name(file.source) + ": " + shown_name(file.target) + " was made with " +
         shown_name(recorded) + ", not " + settings.record + "\n";
}

}  // namespace gainscout
