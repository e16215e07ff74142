#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "measure/ffmpeg_output.hpp"

namespace gainscout {

// A kind of media file, known by its extension (compared without regard to case): which audio
// codecs its container takes, the encoder a file gets when its own codec cannot be kept, and
// whether the container takes a video stream (a film, or a file's cover art).
struct ContainerKind {
  std::string_view extension;
  std::string_view codecs;  // ffmpeg's codec names, space-separated; "pcm" is every PCM codec,
                            // "*" any codec
  std::string_view usual_codec;
  bool takes_video;
  bool takes_other;  // subtitles and attachments (an MKV's fonts), copied as they are
  // Whether ffmpeg writes a tag of any name into it (AIFF with an ID3 chunk), so that an output
  // can record the settings that made it. MP4's, WAV's and the raw streams' tags have fixed
  // names.
  bool takes_any_tag;
  std::string_view muxer;  // the one that ffmpeg chooses for the extension
};

// Every extension taken for media, in the help's order.
std::span<const ContainerKind> container_kinds() noexcept;

// The kind for a file's extension (without its dot), or nullptr when it is no media extension.
const ContainerKind* container_kind(std::string_view extension) noexcept;

// The muxers that this ffmpeg has, read from what "ffmpeg -hide_banner -muxers" prints: each name
// of the lines after the one of dashes whose flags hold an E. Allocates.
std::vector<std::string> read_muxer_names(std::string_view listing);

// The encoders that this ffmpeg has, read from what "ffmpeg -hide_banner -encoders" prints: the
// name on each line after the one of dashes. Allocates.
std::vector<std::string> read_encoder_names(std::string_view listing);

// The filters that this ffmpeg has, read from what "ffmpeg -hide_banner -filters" prints: the
// name after the flags on each line that has them. Allocates.
std::vector<std::string> read_filter_names(std::string_view listing);

// How the second pass encodes the audio of one file.
struct AudioEncoding {
  std::string encoder;         // -c:a
  std::uint32_t bit_rate = 0;  // -b:a in kb/s; 0 for none (lossless, or not known)
  std::string sample_format;   // -sample_fmt; empty for the encoder's own
  bool experimental = false;   // ffmpeg's own encoder that wants -strict experimental
  bool keeps_codec = false;    // the input's own codec
  bool lossless = false;       // a lossless codec: what it is given is what it writes
  // The sample rate written in place of the input's, which the encoder does not take (Opus
  // takes 48 kHz and four lower rates); 0 to keep the input's.
  std::uint32_t sample_rate = 0;
  // VBR at this quality (-q:a; LAME's V0 to V9 for MP3) in place of a bit rate.
  std::optional<int> vbr_quality;

  // The options for ffmpeg, each for the streams that `specifier` names (":a:1"; empty for
  // every audio stream).
  std::vector<std::string> arguments(const std::string& specifier = ":a") const;
};

// The codecs whose encoder may be missing from an ffmpeg build (they come from libraries):
// for these alone, choose_encoding needs the encoder list.
bool needs_encoder_list(const ContainerKind& kind, const InputStream& stream) noexcept;

// The encoding that keeps what the file had: the input's codec wherever this ffmpeg can encode
// it into the container, at the input's bit rate (the stream's, else the whole file's when it
// has no video; rounded up to the next rate the encoder takes, never down) and, for lossless
// codecs, at the input's bit depth. Otherwise the container's usual encoder at that bit rate.
// `encoders` may be empty when needs_encoder_list is false. Pure.
AudioEncoding choose_encoding(const ContainerKind& kind, const InputStream& stream,
                              const InputRecord& record, std::span<const std::string> encoders);

// Whether a codec is lossless: PCM, FLAC, ALAC, WavPack.
bool is_lossless_codec(std::string_view codec) noexcept;

// The bytes of each audio stream of the input that "ffmpeg -v verbose -i FILE ... -f null -"
// read, in their order, from its closing lines ("Input stream #0:1 (audio): 217 packets read
// (81414 bytes);"), with ffmpeg's name of the stream ("0:1"): what a stream's bit rate is when
// the container tells none. Allocates.
std::vector<std::pair<std::string, std::uint64_t>> read_audio_bytes(std::string_view listing);

// Whether the encoder of a codec lands away from the rate it is asked for, by the content
// (ffmpeg's AAC under it, Opus and Vorbis either way), so that what it wrote is measured.
bool lands_by_content(std::string_view codec) noexcept;

// The tags that a change of gain makes wrong, dropped from every output (the manual page lists
// them): ReplayGain's, R128's and iTunes' Sound Check.
std::span<const std::string_view> gain_tags() noexcept;

}  // namespace gainscout
