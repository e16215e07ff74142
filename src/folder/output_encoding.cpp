/*
 * Decides how an output's audio is encoded, and reads the listings that ffmpeg prints about
 * itself. Constant tables of containers, encoders and bit rates hold the facts, and small helpers
 * search them. choose_encoding first tries the input's own codec against the container and the
 * encoders at hand, falls back to the container's usual codec, and then settles sample format,
 * sample rate and bit rate for whichever was chosen. AudioEncoding::arguments turns that choice
 * into ffmpeg options. The read_ functions walk a listing line by line and pass over lines that do
 * not have the expected shape, so needs_encoder_list can tell beforehand whether the encoder
 * listing is worth fetching.
 */
#include "folder/output_encoding.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "text/ascii_case.hpp"

namespace gainscout {
namespace {

// The columns follow ContainerKind: extension, codecs, usual codec, takes_video, takes_other,
// takes_any_tag, muxer. The usual codec must be one that find_encoder knows, as a PCM name, a
// native encoder or a library codec, or the fallback in choose_encoding finds nothing. The array's
// size must match the rows: a spare element would be a kind with an empty extension.
constexpr std::array<ContainerKind, 33> kinds{{
    {"wav", "pcm", "pcm_s16le", false, false, false, "wav"},
    {"flac", "flac", "flac", true, false, true, "flac"},
    {"mp3", "mp3", "mp3", true, false, true, "mp3"},
    {"m4a", "aac alac mp3 ac3 eac3", "aac", true, false, false, "ipod"},
    {"m4b", "aac alac mp3 ac3 eac3", "aac", true, false, false, "ipod"},
    {"aac", "aac", "aac", false, false, false, "adts"},
    {"ac3", "ac3", "ac3", false, false, false, "ac3"},
    {"eac3", "eac3", "eac3", false, false, false, "eac3"},
    {"dts", "dts", "dts", false, false, false, "dts"},
    {"mp2", "mp2", "mp2", false, false, false, "mp2"},
    {"ogg", "vorbis opus flac", "vorbis", false, false, true, "ogg"},
    {"oga", "vorbis opus flac", "vorbis", false, false, true, "ogg"},
    {"opus", "opus", "opus", false, false, true, "opus"},
    {"wma", "wmav2", "wmav2", true, false, true, "asf"},
    {"aif", "pcm", "pcm_s16be", false, false, true, "aiff"},
    {"aiff", "pcm", "pcm_s16be", false, false, true, "aiff"},
    {"caf", "alac pcm aac", "alac", false, false, true, "caf"},
    {"au", "pcm", "pcm_s16be", false, false, false, "au"},
    {"w64", "pcm", "pcm_s16le", false, false, false, "w64"},
    {"wv", "wavpack", "wavpack", false, false, true, "wv"},
    {"mka", "*", "flac", true, true, true, "matroska"},
    {"mkv", "*", "flac", true, true, true, "matroska"},
    {"mp4", "aac alac mp3 ac3 eac3 opus", "aac", true, true, false, "mp4"},
    {"m4v", "aac alac mp3 ac3 eac3", "aac", true, true, false, "mp4"},
    {"mov", "aac alac mp3 ac3 eac3 pcm", "aac", true, true, false, "mov"},
    {"webm", "opus vorbis", "opus", true, true, true, "webm"},
    {"avi", "mp3 ac3 mp2 pcm", "mp3", true, false, false, "avi"},
    {"wmv", "wmav2", "wmav2", true, false, true, "asf"},
    {"mpg", "mp2 ac3 mp3", "mp2", true, false, false, "mpeg"},
    {"mpeg", "mp2 ac3 mp3", "mp2", true, false, false, "mpeg"},
    {"ts", "aac mp2 ac3 eac3 mp3 opus", "ac3", true, true, false, "mpegts"},
    {"mts", "aac mp2 ac3 eac3 mp3", "ac3", true, true, false, "mpegts"},
    {"m2ts", "aac mp2 ac3 eac3 mp3", "ac3", true, true, false, "mpegts"},
}};

// The encoders of each codec that may be missing from a build, best first; ffmpeg's own
// encoders of opus, vorbis and DTS are experimental.
struct LibraryEncoder {
  std::string_view codec;
  std::string_view encoder;
  // Copied into the AudioEncoding when this row is chosen, where it becomes the -strict option.
  bool experimental;
};
// find_encoder takes the first row of the codec whose encoder is present: a build with libshine
// but not libmp3lame gets libshine. A codec added here also makes needs_encoder_list ask for the
// listing.
constexpr std::array<LibraryEncoder, 7> library_encoders{{
    {"mp3", "libmp3lame", false},
    {"mp3", "libshine", false},
    {"opus", "libopus", false},
    {"opus", "opus", true},
    {"vorbis", "libvorbis", false},
    {"vorbis", "vorbis", true},
    {"dts", "dca", true},
}};

// The codecs that every ffmpeg build encodes with an encoder of the codec's own name, PCM aside.
// Others it only decodes (DTS, TrueHD, WMA Pro) or encodes as an experiment.
constexpr std::array<std::string_view, 8> native_encoders{"aac",  "ac3", "eac3",  "flac",
                                                          "alac", "mp2", "wmav2", "wavpack"};

// gain_tags hands out a span over this array, and the MP4 code compares the names without regard
// to case.
constexpr std::array<std::string_view, 8> tags{"REPLAYGAIN_TRACK_GAIN",
                                               "REPLAYGAIN_TRACK_PEAK",
                                               "REPLAYGAIN_ALBUM_GAIN",
                                               "REPLAYGAIN_ALBUM_PEAK",
                                               "REPLAYGAIN_REFERENCE_LOUDNESS",
                                               "R128_TRACK_GAIN",
                                               "R128_ALBUM_GAIN",
                                               "iTunNORM"};

// The rates that the MP3 and AC-3 encoders take, in kb/s; another rate is rounded to one of
// these by the encoder, down as often as up.
constexpr std::array<std::uint32_t, 14> mp3_rates{32,  40,  48,  56,  64,  80,  96,
                                                  112, 128, 160, 192, 224, 256, 320};
// For sample rates below 32 kHz, where MP3 has a different set of rates. Like the other rate
// tables it must stay in ascending order, since rounded_up takes the first entry that is large
// enough.
constexpr std::array<std::uint32_t, 14> mp3_low_rates{8,  16, 24, 32,  40,  48,  56,
                                                      64, 80, 96, 112, 128, 144, 160};
// Serves E-AC-3 as well as AC-3.
constexpr std::array<std::uint32_t, 19> ac3_rates{32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                                  192, 224, 256, 320, 384, 448, 512, 576, 640};

// The channels of a layout as ffmpeg names it: "mono", "stereo", "5.1(side)", "3 channels".
std::uint32_t channels_of(std::string_view layout) {
  if (layout == "mono") return 1;
  if (layout.starts_with("stereo") || layout == "downmix") return 2;
  // The leading digits: 5 for "5.1(side)", 3 for "3 channels", and 0 for a name that begins with a
  // letter.
  std::uint32_t count = 0;
  for (std::size_t at = 0; at < layout.size(); ++at) {
    const char c = layout[at];
    if (c < '0' || c > '9') break;
    count = count * 10 + static_cast<std::uint32_t>(c - '0');
  }
  // Tested before the dot, since here the number is already the whole count.
  if (layout.find(" channels") != std::string_view::npos && count > 0) return count;
  // "5.1", "7.1(wide)": the main channels and the low-frequency ones.
  const std::size_t dot = layout.find('.');
  // One digit after the dot is added, so "5.1(side)" gives 5 + 1 = 6 and "7.1" gives 8.
  if (dot != std::string_view::npos && dot + 1 < layout.size()) {
    return count + static_cast<std::uint32_t>(layout[dot + 1] - '0');
  }
  // A name without a usable number, the empty one included, counts as two channels unless it is
  // "quad".
  return layout == "quad" ? 4 : 2;
}

// A lossy stream whose bit rate ffmpeg does not tell (Matroska keeps none per stream) gets this
// much a channel: more than most such streams carry, so that none comes out worse.
constexpr std::uint32_t unknown_rate_per_channel = 128;

// The underscore matters: the bare word "pcm" in a container's codecs stands for the whole family
// and is no codec itself, so takes matches it separately.
bool is_pcm(std::string_view codec) { return codec.starts_with("pcm_"); }
bool is_lossless(std::string_view codec) {
  return is_pcm(codec) || codec == "flac" || codec == "alac" || codec == "wavpack";
}

// Compares whole words, so that "ac3" is not found inside "eac3". With "alac pcm aac", the codec
// "pcm_s24le" passes over "alac" and matches at "pcm".
bool takes(const ContainerKind& kind, std::string_view codec) {
  if (kind.codecs == "*") return true;
  std::string_view rest = kind.codecs;
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    const std::string_view word = rest.substr(0, space);
    if (word == codec || (word == "pcm" && is_pcm(codec))) return true;
    // The last word has no space after it, and substr has already taken it to the end.
    if (space == std::string_view::npos) break;
    rest.remove_prefix(space + 1);
  }
  return false;
}

bool is_library_codec(std::string_view codec) {
  return std::any_of(library_encoders.begin(), library_encoders.end(),
                     [codec](const LibraryEncoder& entry) { return entry.codec == codec; });
}

// The encoder of `codec` that this ffmpeg has, into `encoding`; false when it has none.
bool find_encoder(std::string_view codec, std::span<const std::string> encoders,
                  AudioEncoding& encoding) {
  // These encoders bear the codec's own name and are taken without a look at `encoders`, which is
  // why that list may be empty for them.
  if (is_pcm(codec) ||
      std::find(native_encoders.begin(), native_encoders.end(), codec) != native_encoders.end()) {
    encoding.encoder = std::string(codec);
    return true;
  }
  // `encoding` is written only when an encoder is found, so a failed search leaves it as it was.
  for (const LibraryEncoder& entry : library_encoders) {
    if (entry.codec != codec) continue;
    if (std::find(encoders.begin(), encoders.end(), entry.encoder) != encoders.end()) {
      encoding.encoder = std::string(entry.encoder);
      encoding.experimental = entry.experimental;
      return true;
    }
  }
  return false;
}

// The smallest allowed rate that is not below `rate`: among the MP3 rates 130 gives 160. A rate
// above the table gets its last entry, so 768 for AC-3 becomes 640.
template <std::size_t N>
std::uint32_t rounded_up(std::uint32_t rate, const std::array<std::uint32_t, N>& rates) {
  for (std::uint32_t allowed : rates) {
    if (allowed >= rate) return allowed;
  }
  return rates.back();
}

}  // namespace

std::span<const ContainerKind> container_kinds() noexcept { return kinds; }

// The pointer leads into the constant table, so it stays valid and the caller does not own it.
const ContainerKind* container_kind(std::string_view extension) noexcept {
  for (const ContainerKind& kind : kinds) {
    if (same_ignoring_case(kind.extension, extension)) return &kind;
  }
  return nullptr;
}

std::vector<std::string> read_encoder_names(std::string_view listing) {
  std::vector<std::string> names;
  bool started = false;
  while (!listing.empty()) {
    const std::size_t end = listing.find('\n');
    std::string_view line = listing.substr(0, end);
    // Without a line end the rest of the listing is the last line, and removing all of it ends the
    // loop.
    listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) continue;
    line.remove_prefix(first);
    if (!started) {
      // The legend above the list is passed over until a line of nothing but dashes; that line
      // itself gives no name.
      started = line.find_first_not_of('-') == std::string_view::npos;
      continue;
    }
    // " A....D libmp3lame           libmp3lame MP3 (MPEG audio layer 3) (codec mp3)"
    const std::size_t flags_end = line.find(' ');
    // A line of one word has flags but no name.
    if (flags_end == std::string_view::npos) continue;
    std::string_view rest = line.substr(flags_end);
    // find_first_not_of gives npos when only spaces are left, and the min turns that into removing
    // everything, which leaves an empty name.
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    const std::string_view name = rest.substr(0, rest.find(' '));
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

std::vector<std::string> read_muxer_names(std::string_view listing) {
  // "  E matroska        Matroska", "  E mov,mp4 ...": flags, then names, after " --".
  std::vector<std::string> names;
  bool started = false;
  while (!listing.empty()) {
    // With npos brought down to the size, the same arithmetic serves a last line that has no line
    // end.
    const std::size_t end = std::min(listing.find('\n'), listing.size());
    std::string_view line = listing.substr(0, end);
    listing.remove_prefix(std::min(end + 1, listing.size()));
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    if (!started) {
      started = line.starts_with("--");
      continue;
    }
    const std::string_view flags = line.substr(0, line.find(' '));
    // The flags must be one to three characters out of "DEd." with an E among them, so a format
    // that can only be read ("D") is left out.
    if (flags.empty() || flags.size() > 3 || flags.find('E') == std::string_view::npos ||
        flags.find_first_not_of("DEd.") != std::string_view::npos) {
      continue;
    }
    std::string_view rest = line.substr(flags.size());
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    rest = rest.substr(0, rest.find(' '));
    // One line may name several muxers: "mov,mp4" adds "mov" and then "mp4".
    while (!rest.empty()) {
      const std::size_t comma = std::min(rest.find(','), rest.size());
      names.emplace_back(rest.substr(0, comma));
      rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
  }
  return names;
}

std::vector<std::string> read_filter_names(std::string_view listing) {
  // " T.C volume            A->A       Change input volume.": flags, name, inputs->outputs. The
  // key above the list ("  T.. = Timeline support") has no arrow.
  std::vector<std::string> names;
  while (!listing.empty()) {
    const std::size_t end = std::min(listing.find('\n'), listing.size());
    std::string_view line = listing.substr(0, end);
    listing.remove_prefix(std::min(end + 1, listing.size()));
    // The first three words of the line; those that are missing stay empty, and the tests below
    // then refuse the line.
    std::string_view words[3];
    for (std::string_view& word : words) {
      line.remove_prefix(std::min(line.find_first_not_of(" \t\r"), line.size()));
      word = line.substr(0, line.find_first_of(" \t\r"));
      line.remove_prefix(word.size());
    }
    const bool flags = words[0].size() >= 2 && words[0].size() <= 3 &&
                       words[0].find_first_not_of(".TSC") == std::string_view::npos;
    // The arrow in the third word tells a filter from the key: "T.. = Timeline support" has
    // "Timeline" there and is dropped.
    if (flags && !words[1].empty() && words[2].find("->") != std::string_view::npos) {
      names.emplace_back(words[1]);
    }
  }
  return names;
}

std::vector<std::string> AudioEncoding::arguments(const std::string& specifier) const {
  // Without an encoder no option is given at all, not even a bit rate, and ffmpeg chooses for
  // itself.
  if (encoder.empty()) return {};
  std::vector<std::string> words{"-c" + specifier, encoder};
  // A quality takes precedence over a bit rate, and the two are not given together. With
  // libmp3lame, 192 and ":a" the words are "-c:a libmp3lame -b:a 192k". The sample_rate field
  // gives no words here, so whoever builds the command has to see to it.
  if (vbr_quality) {
    words.push_back("-q" + specifier);
    words.push_back(std::to_string(*vbr_quality));
  } else if (bit_rate > 0) {
    words.push_back("-b" + specifier);
    words.push_back(std::to_string(bit_rate) + "k");
  }
  if (!sample_format.empty()) {
    words.push_back("-sample_fmt" + specifier);
    words.push_back(sample_format);
  }
  if (experimental) {
    words.push_back("-strict" + specifier);
    words.push_back("experimental");
  }
  return words;
}

bool needs_encoder_list(const ContainerKind& kind, const InputStream& stream) noexcept {
  // choose_encoding may look up either codec, the stream's or the fallback, so one of them being a
  // library codec is enough. AAC going into Ogg needs the list because of Vorbis.
  return is_library_codec(stream.codec_name()) || is_library_codec(kind.usual_codec);
}

AudioEncoding choose_encoding(const ContainerKind& kind, const InputStream& stream,
                              const InputRecord& record, std::span<const std::string> encoders) {
  AudioEncoding encoding;
  const std::string_view codec = stream.codec_name();
  std::string_view chosen = codec;
  // The container is asked first; find_encoder then fills `encoding` as it answers. A codec that
  // fits the container but has no encoder here falls back too.
  encoding.keeps_codec = takes(kind, codec) && find_encoder(codec, encoders, encoding);
  if (!encoding.keeps_codec) {
    // From here on `chosen` is the codec that will be written, and the format and rate rules below
    // go by it and not by the input's codec.
    chosen = kind.usual_codec;
    encoding = AudioEncoding{};
    if (!find_encoder(chosen, encoders, encoding)) {
      // Neither: ffmpeg's default for the container, which the second pass then reports.
      encoding.encoder.clear();
    }
  }

  // Lossless codecs return from this branch with bit_rate still 0, so no -b option is given. PCM
  // gets no sample format, because its codec name already fixes one.
  if (is_lossless(chosen)) {
    // The decoders give 16-bit audio as s16 (or s16p) and anything deeper as s32; the encoders
    // would otherwise take the deepest format they have.
    const bool deep = stream.sample_format.starts_with("s32") || stream.bits > 16 ||
                      stream.sample_format.starts_with("flt") ||
                      stream.sample_format.starts_with("dbl");
    // FLAC takes the interleaved names, while ALAC and WavPack take the planar ones ending in p. A
    // 24-bit source arrives as s32 and so gives "s32" for FLAC.
    if (chosen == "flac") encoding.sample_format = deep ? "s32" : "s16";
    if (chosen == "alac") encoding.sample_format = deep ? "s32p" : "s16p";
    if (chosen == "wavpack") {
      encoding.sample_format = stream.sample_format.starts_with("flt") ? "fltp"
                               : deep                                  ? "s32p"
                                                                       : "s16p";
    }
    // ffmpeg's default encoder for the container, when none was found, is not known to be.
    encoding.lossless = !encoding.encoder.empty();
    return encoding;
  }
  // A 44100 Hz input is written at 48000, while 24000 is kept. An unknown rate (0) leaves the
  // field at 0.
  if (chosen == "opus" && stream.sample_rate != 0) {
    constexpr std::array<std::uint32_t, 5> opus_rates{48000, 24000, 16000, 12000, 8000};
    if (std::find(opus_rates.begin(), opus_rates.end(), stream.sample_rate) == opus_rates.end()) {
      encoding.sample_rate = 48000;
    }
  }
  std::uint32_t rate = stream.bit_rate;
  // With a video stream in the file, the whole file's rate would be mostly the picture's, so it is
  // not used.
  if (rate == 0 && record.video_count == 0) rate = record.bit_rate;
  // An unknown 5.1 stream gets 128 * 6 = 768 kb/s, before the codec's own limits below.
  if (rate == 0) rate = unknown_rate_per_channel * channels_of(stream.layout);
  if (chosen == "mp3") {
    // The sample rate picks the table: 130 kb/s becomes 160 at 44100 Hz but 144 at 22050 Hz. An
    // unknown sample rate uses the table of the higher ones.
    rate = stream.sample_rate >= 32000 || stream.sample_rate == 0 ? rounded_up(rate, mp3_rates)
                                                                  : rounded_up(rate, mp3_low_rates);
  } else if (chosen == "ac3" || chosen == "eac3") {
    rate = rounded_up(rate, ac3_rates);
  } else if (chosen == "opus") {
    // A lossless input's rate is far above what Opus takes: at most 256 kb/s a channel.
    rate =
        std::min<std::uint32_t>(rate, 256 * std::max<std::uint32_t>(1, channels_of(stream.layout)));
  }
  // Codecs without a rule above, such as AAC and Vorbis, get the rate as it was found.
  encoding.bit_rate = rate;
  return encoding;
}

bool is_lossless_codec(std::string_view codec) noexcept { return is_lossless(codec); }

std::vector<std::pair<std::string, std::uint64_t>> read_audio_bytes(std::string_view listing) {
  constexpr std::string_view head = "Input stream #";
  constexpr std::string_view packets = " packets read (";
  std::vector<std::pair<std::string, std::uint64_t>> streams;
  while (!listing.empty()) {
    const std::size_t end = std::min(listing.find('\n'), listing.size());
    const std::string_view line = listing.substr(0, end);
    listing.remove_prefix(std::min(end + 1, listing.size()));
    const std::size_t at = line.find(head);
    const std::size_t count = line.find(packets);
    // Both marks must stand on the same line, since the stream's name follows the first and the
    // byte count the second.
    if (at == std::string_view::npos || count == std::string_view::npos) continue;
    const std::string_view index = line.substr(at + head.size());
    if (index.find(" (audio): ") == std::string_view::npos) continue;
    std::string_view bytes = line.substr(count + packets.size());
    std::uint64_t value = 0;
    // from_chars stops at the first character that is no digit. A number too large for 64 bits
    // sets an error, and the line is then skipped rather than counted wrongly.
    const auto [rest, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    bytes.remove_prefix(static_cast<std::size_t>(rest - bytes.data()));
    if (error != std::errc() || !bytes.starts_with(" bytes)")) continue;
    // The name ends at the first space, so "0:1 (audio): 217 packets read (81414 bytes);" adds
    // "0:1" with 81414.
    streams.emplace_back(std::string(index.substr(0, index.find(' '))), value);
  }
  return streams;
}

bool lands_by_content(std::string_view codec) noexcept {
  return codec == "aac" || codec == "opus" || codec == "vorbis";
}

std::span<const std::string_view> gain_tags() noexcept { return tags; }

}  // namespace gainscout
