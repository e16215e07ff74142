// A stand-in for ffmpeg that answers gainscout-folder's commands at once, so that a benchmark of
// the folder program measures its own work (scanning, starting children, reading their output,
// writing results) and nothing of ffmpeg's:
//   - the analysis, and the check of what was written (an argument that names an ebur128 or
//     a loudnorm instance): the input's description, the stream mapping, the meter's figures
//     of the first track at the targets already (its last block and its summary), and with
//     loudnorm its report;
//   - "-encoders" and "-filters": listings of what Debian's ffmpeg has;
//   - the second pass (anything else): an empty output file, the last argument.
#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view analysis =
    "Input #0, wav, from 'input.wav':\n"
    "  Duration: 00:00:01.00, bitrate: 705 kb/s\n"
    "  Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 44100 Hz, mono, s16, 705 kb/s\n"
    "Stream mapping:\n"
    "  Stream #0:0 -> #0:0 (pcm_s16le (native) -> pcm_s16le (native))\n";

constexpr std::string_view meter =
    "[ametadata@track0 @ 0x55d0c8a0b100] frame:9    pts:39690   pts_time:0.9\n"
    "[ametadata@track0 @ 0x55d0c8a0b100] lavfi.r128.I=-16.012\n"
    "[ametadata@track0 @ 0x55d0c8a0b100] lavfi.r128.LRA=4.100\n"
    "[ametadata@track0 @ 0x55d0c8a0b100] lavfi.r128.true_peaks_ch0=0.350\n"
    "[ebur128@track0 @ 0x55d0c8a0b200] Summary:\n"
    "\n"
    "  True peak:\n"
    "    Peak:       -9.1 dBFS\n";

constexpr std::string_view report =
    "[loudnorm@track0 @ 0x55d0c8a0b540] \n"
    "{\n"
    "\t\"input_i\" : \"-16.01\",\n"
    "\t\"input_tp\" : \"-9.12\",\n"
    "\t\"input_lra\" : \"4.10\",\n"
    "\t\"input_thresh\" : \"-33.32\",\n"
    "\t\"output_i\" : \"-16.02\",\n"
    "\t\"output_tp\" : \"-2.11\",\n"
    "\t\"output_lra\" : \"3.90\",\n"
    "\t\"output_thresh\" : \"-26.30\",\n"
    "\t\"normalization_type\" : \"dynamic\",\n"
    "\t\"target_offset\" : \"0.02\"\n"
    "}\n";

constexpr std::string_view filters =
    "Filters:\n  T.. = Timeline support\n ... ebur128           A->N       EBU R128 scanner.\n"
    " T.. ametadata         A->A       Manipulate audio frame metadata.\n"
    " ... loudnorm          A->A       EBU R128 loudness normalization\n"
    " T.C volume            A->A       Change input volume.\n";

constexpr std::string_view encoders =
    "Encoders:\n ------\n A....D aac   AAC\n A....D libmp3lame  MP3\n A....D flac  FLAC\n";

}  // namespace

int main(int argc, char** argv) {
  bool analysing = false;
  bool metered = false;
  bool loudnorm = false;
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (argument.starts_with("ebur128@")) analysing = metered = true;
    if (argument.find("loudnorm@") != std::string_view::npos) analysing = loudnorm = true;
    if (argument == "-encoders") {
      std::fwrite(encoders.data(), 1, encoders.size(), stdout);
      return 0;
    }
    if (argument == "-filters") {
      std::fwrite(filters.data(), 1, filters.size(), stdout);
      return 0;
    }
  }
  if (analysing) {
    std::fwrite(analysis.data(), 1, analysis.size(), stderr);
    if (metered) std::fwrite(meter.data(), 1, meter.size(), stderr);
    if (loudnorm) std::fwrite(report.data(), 1, report.size(), stderr);
    return 0;
  }
  if (argc < 2) return 1;
  std::FILE* output = std::fopen(argv[argc - 1], "wb");
  if (output == nullptr) return 1;
  std::fclose(output);
  return 0;
}
