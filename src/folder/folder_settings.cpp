/*
 * Turns a parsed request into the settings that the run reads, and tells which tracks the -a
 * choices take in. The overload with a processor count does all the work from its arguments; the
 * other only supplies this machine's count. The standard to judge by is settled before the
 * analysis, because whether loudnorm runs depends on the short-term limit that a preset brings.
 */
#include "folder/folder_settings.hpp"

#include <algorithm>
#include <thread>

#include "folder/settings_record.hpp"
#include "folder/track_choice.hpp"

namespace gainscout {

FolderSettings folder_settings(const FolderRequest& request, std::size_t processors) {
  FolderSettings settings;
  settings.input = request.input;
  settings.output = request.output;
  settings.targets = request.targets;
  // More ffmpegs than twice the processors only share them.
  processors = std::max<std::size_t>(1, processors);
  // With 8 processors a request for 40 jobs gives 16, one for 12 stays 12, and 0, which stands for
  // no choice, gives 8.
  settings.jobs = request.jobs > 0 ? std::min(request.jobs, 2 * processors) : processors;
  settings.audio = request.audio;
  settings.dry_run = request.dry_run;
  settings.check = request.check;
  settings.dynamic = request.dynamic;
  settings.album = request.album;
  settings.album_by_tags = request.album_by_tags;
  settings.dual_mono = request.dual_mono;
  settings.check_only = request.check_only;
  settings.skip_within = request.skip_within;
  if (const Preset* preset = request.preset) {
    settings.standard =
        DeliveryStandard{std::stod(std::string(preset->i)), preset->tolerance,
                         std::stod(std::string(preset->tp)), preset->max_short_term};
    settings.standard_name = std::string(preset->name);
    settings.standard_key = std::string(preset->name);
    settings.short_term_limit = preset->max_short_term;
  } else if (request.check_only) {
    // A check without a preset judges by the targets, I within 0.5 LU.
    settings.standard = DeliveryStandard{static_cast<double>(request.targets.i), 0.5,
                                         static_cast<double>(request.targets.tp), std::nullopt};
  }
  settings.analysis.meter = true;
  // A standard that limits the short-term loudness may need a dynamic pass to hold it.
  settings.analysis.loudnorm = request.dynamic || settings.short_term_limit.has_value();
  settings.analysis.dual_mono = request.dual_mono;
  settings.record = settings_record(request);
  return settings;
}

FolderSettings folder_settings(const FolderRequest& request) {
  return folder_settings(request, std::max(1u, std::thread::hardware_concurrency()));
}

bool selected(const FolderSettings& settings, std::size_t track, std::string_view language) {
  // No choice at all takes every track; otherwise one matching choice is enough.
  if (settings.audio.empty()) return true;
  return std::any_of(settings.audio.begin(), settings.audio.end(),
                     [&](const std::string& choice) { return chooses(choice, track, language); });
}

}  // namespace gainscout
