#include "folder/mp3_layout.hpp"

#include <fstream>
#include <string>

namespace gainscout {
namespace {

unsigned char byte_at(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
  return (std::uint32_t{byte_at(bytes, at)} << 24) | (std::uint32_t{byte_at(bytes, at + 1)} << 16) |
         (std::uint32_t{byte_at(bytes, at + 2)} << 8) | byte_at(bytes, at + 3);
}

// How far the first frame is read for its headers.
constexpr std::size_t frame_search = 4096;

}  // namespace

std::uint64_t id3v2_size(std::string_view head) noexcept {
  if (head.size() < 10 || !head.starts_with("ID3")) return 0;
  std::uint64_t size = 0;
  for (std::size_t at = 6; at < 10; ++at) {
    if ((byte_at(head, at) & 0x80) != 0) return 0;  // not a synchsafe integer: no tag
    size = (size << 7) | byte_at(head, at);
  }
  const bool footer = (byte_at(head, 5) & 0x10) != 0;
  return 10 + size + (footer ? 10 : 0);
}

void read_vbr_header(std::string_view frame, Mp3Layout& layout) noexcept {
  // The first frame sync: eleven bits set, a valid version and layer III.
  std::size_t at = 0;
  for (; at + 4 <= frame.size(); ++at) {
    if (byte_at(frame, at) == 0xFF && (byte_at(frame, at + 1) & 0xE6) == 0xE2 &&
        (byte_at(frame, at + 1) & 0x18) != 0x08) {
      break;
    }
  }
  if (at + 4 > frame.size()) return;
  const bool mpeg1 = (byte_at(frame, at + 1) & 0x18) == 0x18;
  const bool mono = (byte_at(frame, at + 3) & 0xC0) == 0xC0;
  // The side information that comes before the Xing header, by version and channels.
  const std::size_t side = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  const std::size_t xing = at + 4 + side;
  if (xing + 8 <= frame.size() &&
      (frame.substr(xing, 4) == "Xing" || frame.substr(xing, 4) == "Info")) {
    layout.vbr = frame.substr(xing, 4) == "Xing";
    const std::uint32_t flags = big_endian(frame, xing + 4);
    std::size_t field = xing + 8;
    if ((flags & 1) != 0) field += 4;    // frames
    if ((flags & 2) != 0) field += 4;    // bytes
    if ((flags & 4) != 0) field += 100;  // table of contents
    // LAME writes 100 - 10 * V - q; ffmpeg's own muxer writes 0, which says nothing.
    if ((flags & 8) != 0 && field + 4 <= frame.size()) {
      const std::uint32_t quality = big_endian(frame, field);
      if (layout.vbr && quality > 0 && quality <= 100) {
        layout.vbr_quality = static_cast<int>((100 - quality) / 10);
      }
    }
    return;
  }
  // Fraunhofer's VBRI header stands 32 bytes after the frame's header.
  if (at + 40 <= frame.size() && frame.substr(at + 36, 4) == "VBRI") layout.vbr = true;
}

std::optional<Mp3Layout> read_mp3_layout(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  Mp3Layout layout;
  std::string head(10, '\0');
  file.read(head.data(), 10);
  head.resize(static_cast<std::size_t>(file.gcount()));
  const std::uint64_t tag = id3v2_size(head);
  if (tag > 0) layout.id3v2_version = byte_at(head, 3);
  file.clear();
  file.seekg(static_cast<std::streamoff>(tag));
  std::string frame(frame_search, '\0');
  file.read(frame.data(), static_cast<std::streamsize>(frame.size()));
  frame.resize(static_cast<std::size_t>(file.gcount()));
  read_vbr_header(frame, layout);
  file.clear();
  file.seekg(-128, std::ios::end);
  std::string last(3, '\0');
  if (file.read(last.data(), 3)) layout.id3v1 = last == "TAG";
  return layout;
}

}  // namespace gainscout
