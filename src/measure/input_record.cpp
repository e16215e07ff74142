#include "measure/input_record.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "text/diagnostic_text.hpp"

namespace gainscout {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t indent_of(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? line.size() : first;
}

std::string kept_text(std::string_view bytes) {
  return decode_diagnostic_text(std::string(bytes.substr(0, InputRecord::max_text)));
}

// Takes digits from the front of `text`; false when there are none.
bool take_number(std::string_view& text, std::uint64_t& value) {
  std::size_t length = 0;
  while (length < text.size() && is_digit(text[length])) ++length;
  if (length == 0 || length > 9) return false;
  std::from_chars(text.data(), text.data() + length, value);
  text.remove_prefix(length);
  return true;
}

// "00:02:00.00" as seconds: hours, minutes and seconds with an optional fraction.
std::optional<double> read_duration(std::string_view text) {
  std::uint64_t hours = 0, minutes = 0, seconds = 0;
  if (!take_number(text, hours) || !text.starts_with(":")) return std::nullopt;
  text.remove_prefix(1);
  if (!take_number(text, minutes) || !text.starts_with(":")) return std::nullopt;
  text.remove_prefix(1);
  if (!take_number(text, seconds)) return std::nullopt;
  double fraction = 0;
  if (text.starts_with(".")) {
    double scale = 0.1;
    for (std::size_t at = 1; at < text.size() && is_digit(text[at]); ++at, scale /= 10) {
      fraction += (text[at] - '0') * scale;
    }
  }
  return static_cast<double>(hours * 3600 + minutes * 60 + seconds) + fraction;
}

// The head of a stream line, "Stream #0:1[0x2](eng): ", taken from `text`: the index "0:1", and
// the language when one is given. False for any other line.
bool take_stream_head(std::string_view& text, std::string& index, std::string& language) {
  if (!text.starts_with("Stream #")) return false;
  text.remove_prefix(8);
  const std::string_view start = text;
  std::uint64_t file = 0, stream = 0;
  if (!take_number(text, file) || !text.starts_with(":")) return false;
  text.remove_prefix(1);
  if (!take_number(text, stream)) return false;
  index = std::string(start.substr(0, start.size() - text.size()));
  if (text.starts_with("[")) {  // the container's own id, as 7.x writes it
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    text.remove_prefix(close + 1);
  }
  language.clear();
  if (text.starts_with("(")) {
    const std::size_t close = text.find(')');
    if (close == std::string_view::npos) return false;
    language = kept_text(text.substr(1, close - 1));
    text.remove_prefix(close + 1);
  }
  return true;
}

// "128 kb/s", possibly with the stream's disposition after it, as kb/s; 0 for anything else.
std::uint32_t read_bit_rate(std::string_view part) {
  std::uint64_t rate = 0;
  if (!take_number(part, rate) || !part.starts_with(" kb/s")) return 0;
  return static_cast<std::uint32_t>(rate);
}

// "s32 (24 bit)" or "fltp": the format and the bits ffmpeg names beside it.
void read_sample_format(std::string_view part, InputStream& stream) {
  const std::string_view format = part.substr(0, part.find(' '));
  stream.sample_format = kept_text(format);
  part.remove_prefix(format.size());
  std::uint64_t bits = 0;
  if (part.starts_with(" (")) {
    part.remove_prefix(2);
    if (take_number(part, bits) && part.starts_with(" bit)")) {
      stream.bits = static_cast<std::uint32_t>(bits);
    }
  }
}

// The dispositions that ffmpeg writes at the end of a stream's line, as it writes them, and as
// -disposition names them.
struct DispositionName {
  std::string_view shown;
  std::string_view option;
};
constexpr DispositionName disposition_names[] = {
    {"default", "default"},
    {"dub", "dub"},
    {"original", "original"},
    {"comment", "comment"},
    {"lyrics", "lyrics"},
    {"karaoke", "karaoke"},
    {"forced", "forced"},
    {"hearing impaired", "hearing_impaired"},
    {"visual impaired", "visual_impaired"},
    {"clean effects", "clean_effects"},
    {"captions", "captions"},
    {"descriptions", "descriptions"},
    {"dependent", "dependent"},
    {"metadata", "metadata"},
};

// " (default) (comment)" at the end of a stream's line: the dispositions, in their order.
std::string read_disposition(std::string_view text) {
  std::string flags;
  while (text.ends_with(")")) {
    const std::size_t open = text.rfind(" (");
    if (open == std::string_view::npos) break;
    const std::string_view shown = text.substr(open + 2, text.size() - open - 3);
    const auto* name = std::find_if(std::begin(disposition_names), std::end(disposition_names),
                                    [shown](const DispositionName& n) { return n.shown == shown; });
    if (name == std::end(disposition_names)) break;
    flags.insert(0, std::string(name->option) + (flags.empty() ? "" : "+"));
    text = text.substr(0, open);
  }
  return flags;
}

// "mjpeg (Baseline), yuvj420p(pc, ...), 600x600 [SAR 1:1 DAR 1:1], 90k tbr (attached pic)": the
// codec and the size of a picture stream.
AttachedPicture read_picture(std::string index, std::string_view text) {
  AttachedPicture picture;
  picture.index = std::move(index);
  picture.codec = kept_text(text.substr(0, text.find_first_of(" ,")));
  while (!text.empty()) {
    const std::size_t comma = text.find(", ");
    std::string_view part = text.substr(0, comma);
    part = part.substr(0, part.find(' '));
    std::uint64_t width = 0, height = 0;
    std::string_view rest = part;
    if (take_number(rest, width) && rest.starts_with("x")) {
      rest.remove_prefix(1);
      if (take_number(rest, height) && rest.empty()) {
        picture.width = static_cast<std::uint32_t>(width);
        picture.height = static_cast<std::uint32_t>(height);
      }
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 2);
  }
  return picture;
}

// "aac (LC), 48000 Hz, stereo, fltp, 128 kb/s (default)": the codec, the rate, and the layout,
// the sample format and the bit rate after it.
void read_audio_details(std::string_view text, InputStream& stream) {
  std::size_t field = 0;
  std::size_t after_rate = 0;  // fields since the rate, once it has been seen
  while (!text.empty()) {
    const std::size_t comma = text.find(", ");
    const std::string_view part = text.substr(0, comma);
    if (field == 0) {
      stream.codec = kept_text(part);
    } else if (after_rate > 0) {
      if (after_rate == 1) {
        stream.layout = kept_text(part);
      } else if (after_rate == 2) {
        read_sample_format(part, stream);
      } else if (after_rate == 3) {
        stream.bit_rate = read_bit_rate(part);
        return;
      }
      ++after_rate;
    } else if (part.size() > 3 && part.substr(part.size() - 3) == " Hz") {
      std::string_view digits = part.substr(0, part.size() - 3);
      std::uint64_t rate = 0;
      if (take_number(digits, rate) && digits.empty()) {
        stream.sample_rate = static_cast<std::uint32_t>(rate);
      }
      after_rate = 1;
    }
    if (comma == std::string_view::npos) return;
    text.remove_prefix(comma + 2);
    ++field;
  }
}

}  // namespace

const InputStream* InputRecord::measured_stream() const noexcept {
  for (const InputStream& stream : audio) {
    if (stream.index == measured) return &stream;
  }
  return nullptr;
}

void InputRecordReader::read_line(std::string_view line) {
  const std::size_t indent = indent_of(line);
  std::string_view text = line.substr(indent);
  switch (stage_) {
    case Stage::BeforeInput:
      if (indent == 0 && text.starts_with("Input #0, ")) {
        stage_ = Stage::Input;
        record_.described = true;
      }
      return;
    case Stage::Input: {
      if (indent == 0) {
        open_stream_.reset();
        open_picture_.reset();
        // The description ends with the mapping, or with the next input or an output when
        // there is no mapping to show.
        if (text == "Stream mapping:") {
          stage_ = Stage::Mapping;
        } else if (text.starts_with("Input #") || text.starts_with("Output #")) {
          stage_ = Stage::Done;
        }
        return;
      }
      if (text.starts_with("Duration: ")) {
        open_stream_.reset();
        open_picture_.reset();
        text.remove_prefix(10);
        record_.duration = read_duration(text.substr(0, text.find(',')));
        const std::size_t rate = text.find(", bitrate: ");
        if (rate != std::string_view::npos)
          record_.bit_rate = read_bit_rate(text.substr(rate + 11));
        return;
      }
      std::string index, language;
      if (take_stream_head(text, index, language)) {
        open_stream_.reset();
        open_picture_.reset();
        if (!index.starts_with("0:")) return;
        if (text.starts_with(": Audio: ")) {
          ++record_.audio_count;
          if (record_.audio.size() == InputRecord::max_streams) return;
          InputStream stream;
          stream.index = std::move(index);
          stream.language = std::move(language);
          read_audio_details(text.substr(9), stream);
          stream.disposition = read_disposition(text);
          record_.audio.push_back(std::move(stream));
          open_stream_ = record_.audio.size() - 1;
          open_indent_ = indent;
        } else if (text.starts_with(": Video: ")) {
          ++record_.video_count;
          if (text.ends_with("(attached pic)") &&
              record_.pictures.size() < InputRecord::max_streams) {
            record_.pictures.push_back(read_picture(std::move(index), text.substr(9)));
            open_picture_ = record_.pictures.size() - 1;
            open_indent_ = indent;
          }
        } else {
          ++record_.other_count;
        }
        return;
      }
      // A stream's Metadata lines are indented beneath its line; its title is one of them.
      if ((open_stream_ || open_picture_) && indent > open_indent_) {
        const std::size_t colon = text.find(": ");
        if (colon == std::string_view::npos) return;
        std::string_view key = text.substr(0, colon);
        key = key.substr(0, key.find(' '));
        const std::string value = kept_text(text.substr(colon + 2));
        if (open_stream_ && key == "title") record_.audio[*open_stream_].title = value;
        if (open_picture_ && key == "title") record_.pictures[*open_picture_].title = value;
        if (open_picture_ && key == "comment") record_.pictures[*open_picture_].comment = value;
        return;
      }
      open_stream_.reset();
      open_picture_.reset();
      return;
    }
    case Stage::Mapping: {
      std::string index, language;
      if (indent == 0 || !take_stream_head(text, index, language)) {
        stage_ = Stage::Done;
        return;
      }
      // The first stream mapped to the output is the one loudnorm measures: the pass maps one.
      if (record_.measured.empty() && index.starts_with("0:")) record_.measured = index;
      return;
    }
    case Stage::Done: return;
  }
}

InputRecord InputRecordReader::finish() {
  InputRecord record = std::move(record_);
  *this = InputRecordReader();
  return record;
}

}  // namespace gainscout
