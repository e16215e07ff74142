/*
 * Writes what became of one file as a JSON object on a single line. render_report_line builds the
 * text from front to back in one string, and the small helpers append to it: each key goes through
 * add_key, which decides on the comma by looking at the last character written. Texts are escaped,
 * and numbers that JSON cannot hold become null, so a record stays one line whatever a name or a
 * title contains.
 */
#include "folder/folder_report.hpp"

#include <cmath>
#include <cstdio>

#include "text/text_encoding.hpp"
#include "values/shortest_digits.hpp"
#include "values/target_value.hpp"

namespace gainscout {
namespace {

// A text as a JSON string. A byte that is no part of well-formed UTF-8 (a file name in another
// encoding) is written as the lone surrogate U+DC00 plus the byte, as Python's
// "surrogateescape" does, so that the name still identifies its file: os.fsencode gives the
// bytes back.
void add_string(std::string& out, std::string_view text) {
  out += '"';
  while (!text.empty()) {
    // Each round copies the well-formed start of what is left and then escapes the one byte that
    // stopped it, so text after a bad byte is still read as UTF-8.
    const std::size_t valid = valid_utf8_length(text);
    for (const char c : text.substr(0, valid)) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          // Compared as unsigned because char may be signed: the bytes of a multibyte character
          // would then be negative and be taken for control characters.
          if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
          } else {
            out += c;
          }
      }
    }
    text.remove_prefix(valid);
    if (text.empty()) break;
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\udc%02x", static_cast<unsigned char>(text[0]));
    out += escape;
    // At least one byte goes each round, so the loop ends even on text with no valid part.
    text.remove_prefix(1);
  }
  out += '"';
}

// Leaves out the comma right after an opening brace, which makes it work for nested objects too.
// `out` must not be empty, and the caller must append a value before the next key.
void add_key(std::string& out, std::string_view key) {
  if (out.back() != '{') out += ',';
  add_string(out, key);
  out += ':';
}

void add_text(std::string& out, std::string_view key, std::string_view value) {
  add_key(out, key);
  add_string(out, value);
}

// A number, or null where JSON has none (loudnorm's "-inf").
void add_number(std::string& out, std::string_view key, std::optional<double> value) {
  add_key(out, key);
  // An absent value and one that is infinite or not a number look the same to the reader: both are
  // null.
  if (!value || !std::isfinite(*value)) {
    out += "null";
    return;
  }
  format_binary64(*value, out);
}

// A target as the passes were given it: format_target's shortest text of the binary32 value.
void add_target(std::string& out, std::string_view key, std::optional<float> value) {
  add_key(out, key);
  if (!value || !std::isfinite(*value)) {
    out += "null";
    return;
  }
  format_target(*value, out);
}

}  // namespace

// Most keys are written for every file, with an empty text or null where there is nothing to say.
// The short-term figures, the verdicts, the album and the standard appear only when the entry has
// them, so a reader must allow for their absence.
std::string render_report_line(const ReportEntry& entry) {
  std::string out = "{";
  add_key(out, "schema");
  out += '3';
  add_text(out, "input", entry.input);
  add_text(out, "output", entry.output);
  add_text(out, "result", entry.result);
  add_text(out, "reason", entry.reason);
  add_key(out, "warnings");
  out += '[';
  for (const std::string& warning : entry.warnings) {
    // Compares addresses, not texts: a warning equal to the first one still gets its comma.
    if (&warning != &entry.warnings.front()) out += ',';
    add_string(out, warning);
  }
  out += ']';
  add_key(out, "tracks");
  out += '[';
  for (const ReportTrack& track : entry.tracks) {
    if (&track != &entry.tracks.front()) out += ',';
    out += '{';
    add_key(out, "index");
    out += std::to_string(track.index);
    add_text(out, "stream", track.stream);
    add_text(out, "language", track.language);
    add_text(out, "title", track.title);
    add_text(out, "codec", track.codec);
    add_number(out, "input_i", track.input_i);
    add_number(out, "input_tp", track.input_tp);
    add_number(out, "input_lra", track.input_lra);
    add_text(out, "action", track.action);
    add_text(out, "mode", track.mode);
    add_target(out, "target_i", track.target_i);
    add_target(out, "target_lra", track.target_lra);
    add_target(out, "target_tp", track.target_tp);
    add_number(out, "gain_db", track.gain_db);
    add_number(out, "limiter_tp", track.limiter_tp);
    add_number(out, "output_i", track.output_i);
    add_number(out, "output_tp", track.output_tp);
    add_key(out, "measured");
    out += track.measured ? "true" : "false";
    add_text(out, "landing", track.landing);
    add_key(out, "retries");
    out += std::to_string(track.retries);
    // The two keys come as a pair: when one figure is known, the other is written as null.
    if (track.input_max_short_term || track.output_max_short_term) {
      add_number(out, "input_max_short_term", track.input_max_short_term);
      add_number(out, "output_max_short_term", track.output_max_short_term);
    }
    // A missing key means the track was not judged, which is different from false.
    if (track.compliant) {
      add_key(out, "compliant");
      out += *track.compliant ? "true" : "false";
    }
    out += '}';
  }
  out += ']';
  if (entry.album) {
    add_key(out, "album");
    out += '{';
    // An album is named in one of two ways: by title and artist when its tags have a title,
    // otherwise by folder. The artist may be empty.
    if (entry.album->tags.title.empty()) {
      add_key(out, "folder");
      add_string(out, entry.album->folder);
    } else {
      add_key(out, "title");
      add_string(out, entry.album->tags.title);
      add_key(out, "artist");
      add_string(out, entry.album->tags.artist);
    }
    add_number(out, "input_i", entry.album->input_i);
    add_number(out, "gain_db", entry.album->gain_db);
    add_number(out, "output_i", entry.album->output_i);
    add_key(out, "held_by_peak");
    out += entry.album->held_by_peak ? "true" : "false";
    out += '}';
  }
  // The standard is named only beside a verdict, so neither key appears without the other.
  if (entry.compliant) {
    add_text(out, "standard", entry.standard);
    add_key(out, "compliant");
    out += *entry.compliant ? "true" : "false";
  }
  // The one raw line end in the record, as those inside texts are escaped; readers can split the
  // report at line ends.
  out += "}\n";
  return out;
}

}  // namespace gainscout
