// A stand-in for ffmpeg that answers gainscout-folder's three commands at once, so that a
// benchmark of the folder program measures its own work (scanning, starting children, reading
// their output, writing results) and nothing of ffmpeg's:
//   - the analysis, and the check of what was written (an argument ending in
//     "print_format=json"): the input's description, the stream mapping and the report of the
//     first track's loudnorm instance, at the targets already, so that the check is content;
//   - "-encoders": a listing of the encoders that Debian's ffmpeg has;
//   - the second pass (anything else): an empty output file, the last argument.
#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view analysis =
    "Input #0, wav, from 'input.wav':\n"
    "  Duration: 00:00:01.00, bitrate: 705 kb/s\n"
    "  Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 44100 Hz, mono, s16, 705 kb/s\n"
    "Stream mapping:\n"
    "  Stream #0:0 -> #0:0 (pcm_s16le (native) -> pcm_s16le (native))\n"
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

constexpr std::string_view encoders =
    "Encoders:\n ------\n A....D aac   AAC\n A....D libmp3lame  MP3\n A....D flac  FLAC\n";

}  // namespace

int main(int argc, char** argv) {
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (argument.ends_with("print_format=json")) {
      std::fwrite(analysis.data(), 1, analysis.size(), stderr);
      return 0;
    }
    if (argument == "-encoders") {
      std::fwrite(encoders.data(), 1, encoders.size(), stdout);
      return 0;
    }
  }
  if (argc < 2) return 1;
  std::FILE* output = std::fopen(argv[argc - 1], "wb");
  if (output == nullptr) return 1;
  std::fclose(output);
  return 0;
}
