#include "folder/media_scan.hpp"

#include <algorithm>
#include <map>
#include <system_error>

#include "folder/output_encoding.hpp"
#include "system/file_access.hpp"
#include "system/file_identity.hpp"
#include "system/file_lock.hpp"
#include "system/file_time.hpp"
#include "system/system_error.hpp"
#include "text/ascii_case.hpp"
#include "text/quoted_text.hpp"

namespace gainscout {
namespace fs = std::filesystem;
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_hidden(const fs::path& name) { return text_of(name).starts_with("."); }

// The extension without its dot, when the name has one that is not the whole name.
std::string extension_of(const fs::path& name) {
  const std::string text = text_of(name);
  const std::size_t dot = text.rfind('.');
  // A dot in front is part of the name, so ".mp3" has no extension, while "a.tar.gz" gives "gz"
  // and "song." gives an empty one.
  if (dot == std::string::npos || dot == 0) return {};
  return text.substr(dot + 1);
}

// What an entry that is no file to read is, in a few words.
std::string entry_kind(const fs::directory_entry& entry) {
  std::error_code error;
  if (entry.is_symlink(error) && !fs::exists(entry.status(error))) {
    return "it is a link to nothing (" +
           shown_name(text_of(fs::read_symlink(entry.path(), error))) + ")";
  }
  const fs::file_status status = entry.status(error);
  if (fs::is_fifo(status)) return "it is a FIFO, no file";
  if (fs::is_socket(status)) return "it is a socket, no file";
  if (fs::is_block_file(status) || fs::is_character_file(status)) return "it is a device, no file";
  return "it is no file that can be read";
}

std::string reason(const std::error_code& error) { return plain_text(error); }

// A name without the dots and spaces at its end, which Windows drops.
fs::path trimmed(const fs::path& name) {
  std::string text = text_of(name);
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return path_of(text);
}

// A name with its ASCII letters in the other case, or none when it has no letter.
std::optional<std::string> other_case(std::string name) {
  bool changed = false;
  for (char& c : name) {
    if (is_ascii_letter(c)) {
      c = static_cast<char>(c ^ 0x20);
      changed = true;
    }
  }
  if (!changed) return std::nullopt;
  return name;
}

// Whether the file system of `folder` takes a name in any case ("A.wav" finds "a.wav"): asked of
// the folder, or of the nearest one above it that exists, by a name there with its case turned.
// Nothing is written. A folder that holds no name to ask by counts as taking names as given.
bool folds_case(const fs::path& folder) {
  std::error_code error;
  fs::path at = fs::absolute(plain_form(folder), error);
  if (error) return false;
  at = at.lexically_normal();
  while (!fs::exists(system_path(at), error) && at.has_relative_path()) at = at.parent_path();
  const auto asks = [&](const fs::path& place, const fs::path& name) {
    const auto turned = other_case(text_of(name));
    return turned ? std::optional<bool>(fs::equivalent(
                        system_path(place / name), system_path(place / path_of(*turned)), error))
                  : std::nullopt;
  };
  if (at.has_relative_path() && !at.filename().empty()) {
    if (auto answer = asks(at.parent_path(), at.filename())) return *answer;
  }
  if (auto names = folder_names(at)) {
    for (const fs::path& name : names.value()) {
      if (auto answer = asks(at, name)) return *answer;
    }
  }
  return false;
}

}  // namespace

std::string as_given_path(std::string path) {
  // The size test keeps a lone "/" and leaves an empty path alone; "music//" becomes "music".
  while (path.size() > 1 && is_separator(path.back())) {
    // "C:\" is a root as much as "/" is.
    if (path.size() == 3 && path[1] == ':') break;
    path.pop_back();
  }
  const std::size_t first_separator = path.find_first_of("/\\");
  const std::size_t colon = path.find(':');
  const bool drive =
      colon == 1 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  // ffmpeg would also take a name that begins with a dash for an option.
  if ((colon != std::string::npos && colon < first_separator && !drive) || path.starts_with("-")) {
    path.insert(0, "./");
  }
  return path;
}

fs::path path_of(const std::string& text) {
  // The char8_t string makes the path read the bytes as UTF-8; a plain std::string would be read
  // in the platform's narrow encoding, which on Windows is often another.
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string text_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

namespace {

// "CD1", "cd 2", "Disc 1", "DISK-2", "disc_10": the folder of one disc of an album.
bool names_a_disc(std::string_view name) {
  std::size_t at = 0;
  for (std::string_view word : {"disc", "disk", "cd"}) {
    if (name.size() > word.size() && same_ignoring_case(name.substr(0, word.size()), word)) {
      at = word.size();
      break;
    }
  }
  if (at == 0) return false;
  if (name[at] == ' ' || name[at] == '_' || name[at] == '-') ++at;
  if (at == name.size()) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(at), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string album_folder(const MediaFile& file) {
  const fs::path folder = path_of(file.source).parent_path();
  if (names_a_disc(text_of(folder.filename())) && folder.has_parent_path()) {
    return text_of(folder.parent_path());
  }
  return text_of(folder);
}

fs::path file_path(const std::string& text) { return system_path(path_of(text)); }

std::string system_text(const std::string& text) { return text_of(file_path(text)); }

fs::path resolved_path(const fs::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(plain_form(path), error);
  if (error) return path.lexically_normal();
  fs::path canonical = fs::weakly_canonical(absolute, error);
  if (error) return absolute.lexically_normal();
  if (canonical.has_relative_path() && canonical.filename().empty()) {
    canonical = canonical.parent_path();
  }
  return canonical;
}

namespace {

// Whether `path` is `folder` or lies under it, both resolved: by their names, or, where the
// names differ (another drive letter for the folder, a share, a bind mount), by the identity
// that the system gives the folder and each folder on the way to `path` that exists.
bool lies_under(const fs::path& path, const fs::path& folder) {
  auto at = path.begin();
  bool named = true;
  for (auto part = folder.begin(); part != folder.end(); ++part, ++at) {
    if (at == path.end() || *at != *part) {
      named = false;
      break;
    }
  }
  if (named) return true;
  const std::optional<FileIdentity> wanted = file_identity(system_path(folder));
  if (!wanted) return false;
  for (fs::path place = path;; place = place.parent_path()) {
    if (file_identity(system_path(place)) == wanted) return true;
    if (!place.has_relative_path()) return false;
  }
}

}  // namespace

std::optional<fs::path> input_reached(const fs::path& target, const fs::path& input,
                                      const fs::path& output) {
  const fs::path written = resolved_path(target);
  const fs::path input_root = resolved_path(input);
  const fs::path output_root = resolved_path(output);
  if (!lies_under(written, input_root)) return std::nullopt;
  // An output folder inside the input is no input: the scan passes over it.
  if (output_root != input_root && lies_under(output_root, input_root) &&
      lies_under(written, output_root)) {
    return std::nullopt;
  }
  return written;
}

bool input_inside_output(const fs::path& input, const fs::path& output) {
  return lies_under(resolved_path(input), resolved_path(output));
}

fs::path partial_path(const fs::path& target) {
  const std::string name = text_of(target.filename());
  const std::size_t dot = name.rfind('.');
  // Built piece by piece: GCC 12 warns falsely of an overlap in "." + name.substr(...).
  std::string partial(1, '.');
  // Without a dot the count is npos and the whole name is taken: "song" gives ".song.partial", and
  // "song.flac" gives ".song.partial.flac". The dot in front makes scan_media pass over such a
  // file.
  partial.append(name, 0, dot);
  partial += ".partial";
  if (dot != std::string::npos && dot != 0) partial += name.substr(dot);
  return target.parent_path() / path_of(partial);
}

namespace {

// ".NAME.EXT" and a suffix, beside the target. Built piece by piece: GCC 12 warns falsely of an
// overlap in "." + name.
fs::path beside(const fs::path& target, std::string_view suffix) {
  std::string name(1, '.');
  name += text_of(target.filename());
  name += suffix;
  return target.parent_path() / path_of(name);
}

}  // namespace

fs::path lock_path(const fs::path& target) { return beside(target, ".lock"); }

fs::path cover_path(const fs::path& target) { return beside(target, ".cover"); }

std::optional<std::string> leftover_target(std::string_view name) {
  if (!name.starts_with(".") || name.size() < 2) return std::nullopt;
  name.remove_prefix(1);
  for (std::string_view suffix : {".lock", ".cover"}) {
    if (name.size() > suffix.size() && name.ends_with(suffix)) {
      return std::string(name.substr(0, name.size() - suffix.size()));
    }
  }
  // ".NAME.partial.EXT" and ".NAME.partial-N.EXT", the extension none or one without a dot.
  constexpr std::string_view partial = ".partial";
  for (std::size_t at = name.rfind(partial); at != std::string_view::npos && at > 0;
       at = at == 0 ? std::string_view::npos : name.rfind(partial, at - 1)) {
    std::string_view rest = name.substr(at + partial.size());
    if (rest.starts_with("-")) {
      const std::size_t digits = rest.find_first_not_of("0123456789", 1);
      if (digits == 1) continue;
      rest.remove_prefix(digits == std::string_view::npos ? rest.size() : digits);
    }
    if (!rest.empty() && (!rest.starts_with(".") || rest.find('.', 1) != std::string_view::npos)) {
      continue;
    }
    return std::string(name.substr(0, at)) + std::string(rest);
  }
  return std::nullopt;
}

std::vector<ScanFailure> remove_leftovers(const fs::path& folder) {
  std::vector<ScanFailure> failures;
  std::error_code error;
  std::vector<fs::path> found;
  // Folder by folder: what cannot be read holds nothing of ours to remove. Links to folders
  // are not followed.
  std::vector<fs::path> folders{folder};
  while (!folders.empty()) {
    const fs::path place = std::move(folders.back());
    folders.pop_back();
    auto names = folder_names(place);
    if (!names) continue;
    for (const fs::path& name : names.value()) {
      const fs::path path = place / name;
      const fs::file_status status = fs::symlink_status(system_path(path), error);
      if (fs::is_directory(status)) {
        folders.push_back(path);
      } else if (leftover_target(text_of(name))) {
        found.push_back(path);
      }
    }
  }
  for (const fs::path& path : found) {
    const auto target = leftover_target(text_of(path.filename()));
    const fs::path lock = lock_path(path.parent_path() / path_of(*target));
    if (lock == path) {
      // A lock of its own: free unless a run holds it, and then its taking removes it.
      (void)FileLock::take(system_path(lock));
      continue;
    }
    auto held = FileLock::take(system_path(lock));
    if (!held) continue;  // another run writes it, or the folder is not ours to write
    fs::remove(system_path(path), error);
    if (error && error != std::errc::no_such_file_or_directory) {
      failures.push_back(ScanFailure{text_of(path), "cannot be removed: " + plain_text(error)});
    }
    error.clear();
  }
  return failures;
}

bool has_media_signature(std::string_view head) {
  const auto at = [&head](std::size_t offset, std::string_view magic) {
    return head.size() >= offset + magic.size() && head.substr(offset, magic.size()) == magic;
  };
  const auto byte = [&head](std::size_t offset) {
    return offset < head.size() ? static_cast<unsigned char>(head[offset]) : 0u;
  };
  using namespace std::string_view_literals;
  for (std::string_view magic :
       {"RIFF"sv, "riff"sv, "RF64"sv, "fLaC"sv, "ID3"sv, "OggS"sv, "\x1a\x45\xdf\xa3"sv, "FORM"sv,
        "caff"sv, ".snd"sv, "wvpk"sv, "\x30\x26\xb2\x75"sv, "MAC "sv, "\x0b\x77"sv,
        "\x7f\xfe\x80\x01"sv, "\x00\x00\x01\xba"sv}) {
    if (at(0, magic)) return true;
  }
  if (at(4, "ftyp") || at(4, "moov") || at(4, "mdat") || at(4, "free") || at(4, "wide")) {
    return true;
  }
  // An MPEG audio frame's sync (MP3, MP2, ADTS AAC), and a transport stream's sync byte.
  if (byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0) return true;
  return byte(0) == 0x47 && (head.size() < 189 || byte(188) == 0x47);
}

bool output_is_newer(const fs::path& target, const fs::path& source) {
  std::error_code error;
  if (!fs::is_regular_file(target, error)) return false;
  const auto written = modification_time(target);
  const auto changed = modification_time(source);
  return written && changed && *written > *changed;
}

Expected<MediaScan, std::string> scan_media(const std::string& input, const std::string& output) {
  MediaScan scan;
  const fs::path root = path_of(input);
  const fs::path output_path = path_of(output);
  std::error_code error;
  const fs::file_status status = fs::status(system_path(root), error);
  if (fs::is_regular_file(status)) {
    const std::string extension = extension_of(root.filename());
    if (container_kind(extension) == nullptr) {
      return "the input " + shown_name(input) +
             " is no media file that gainscout-folder knows by its extension";
    }
    if (auto unreadable = read_error(system_path(root))) {
      return "the input " + shown_name(input) + " cannot be read: " + unreadable->plain();
    }
    MediaFile file{input, output, extension, fs::file_size(system_path(root), error)};
    file.output_name = text_of(output_path.filename());
    scan.files.push_back(std::move(file));
    return scan;
  }
  if (!fs::is_directory(status)) {
    return "the input " + shown_name(input) + " is neither a folder nor a file";
  }

  struct Found {
    fs::path relative;
    std::uintmax_t size;
  };
  std::vector<Found> found;
  std::vector<fs::path> folders{fs::path()};
  const std::optional<FileIdentity> output_identity = file_identity(system_path(output_path));
  while (!folders.empty()) {
    const fs::path folder = std::move(folders.back());
    folders.pop_back();
    const fs::path place = folder.empty() ? root : root / folder;
    auto names = folder_names(place);
    if (!names) {
      if (folder.empty()) {
        return "the input folder " + shown_name(input) +
               " cannot be read: " + reason(names.error());
      }
      scan.failures.push_back(
          ScanFailure{text_of(place), "cannot be read: " + reason(names.error())});
      continue;
    }
    for (const fs::path& name : names.value()) {
      if (is_hidden(name)) continue;
      std::error_code ignored;
      const fs::path relative = folder / name;
      // A name that this system cannot open by (a device's, one that ends in a dot, met on a
      // share of another system) fails where it holds media or more folders.
      if (auto refused = refused_name(text_of(name))) {
        const fs::directory_entry entry(system_path(place / name), ignored);
        if (entry.is_directory(ignored) || container_kind(extension_of(trimmed(name)))) {
          scan.failures.push_back(ScanFailure{
              text_of(place / name), "its name cannot be used here: " + *refused + "; rename it"});
        } else {
          ++scan.ignored;
        }
        continue;
      }
      const fs::directory_entry entry(system_path(place / name), ignored);
      if (entry.is_directory(ignored)) {
        // A link to a folder is not followed; the output folder, under any name, is not input.
        if (!entry.is_symlink(ignored) &&
            (!output_identity || file_identity(entry.path()) != output_identity)) {
          folders.push_back(relative);
        }
        continue;
      }
      if (!entry.is_regular_file(ignored)) {
        ++scan.ignored;
        scan.unreadable_entries.push_back(ScanFailure{text_of(place / name), entry_kind(entry)});
        continue;
      }
      found.push_back(Found{relative, entry.file_size(ignored)});
    }
  }
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.relative < b.relative; });
  for (std::vector<ScanFailure>* list : {&scan.failures, &scan.unreadable_entries}) {
    std::sort(list->begin(), list->end(),
              [](const ScanFailure& a, const ScanFailure& b) { return a.source < b.source; });
  }
  // Where the output folder takes names in any case, two inputs whose names differ in case
  // alone would be written to one file; the first keeps it.
  // With no output (a check), there is nothing to collide or to be done already.
  const bool outputs_fold_case = !output.empty() && folds_case(output_path);
  std::map<std::string, fs::path> same_outputs;
  for (Found& file : found) {
    const std::string extension = extension_of(file.relative.filename());
    if (container_kind(extension) == nullptr) {
      ++scan.ignored;
      continue;
    }
    const fs::path source = root / file.relative;
    const fs::path target = output_path / file.relative;
    if (outputs_fold_case) {
      const auto [taken, first] =
          same_outputs.emplace(folded_name(text_of(file.relative)), file.relative);
      if (!first) {
        scan.failures.push_back(ScanFailure{
            text_of(source), "its output " + shown_name(text_of(target)) + " is the same file as " +
                                 shown_name(text_of(output_path / taken->second)) +
                                 " in the output folder, which takes names in any case: rename "
                                 "one of the two inputs"});
        continue;
      }
    }
    if (auto unreadable = read_error(system_path(source))) {
      scan.failures.push_back(
          ScanFailure{text_of(source), "cannot be read: " + unreadable->plain()});
      continue;
    }
    MediaFile taken{text_of(source), text_of(target), extension, file.size};
    const std::u8string name = file.relative.generic_u8string();
    taken.output_name.assign(name.begin(), name.end());
    scan.files.push_back(std::move(taken));
  }
  return scan;
}

}  // namespace gainscout
