#include "folder/mp4_tags.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "folder/output_encoding.hpp"
#include "text/ascii_case.hpp"

namespace gainscout {
namespace {

std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t index = 0; index < 4; ++index) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + index]);
  }
  return value;
}

void put_big_endian(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t index = 0; index < 4; ++index) {
    bytes[at + 3 - index] = static_cast<char>(value & 0xFF);
    value >>= 8;
  }
}

// One box within `bytes`: where it begins, its header's size and its whole size.
struct Box {
  std::size_t at = 0;
  std::size_t header = 8;
  std::size_t size = 0;
  std::string_view type;
};

// The boxes one after another in bytes[from, to); stops at one that does not fit or has a
// 64-bit size, which `whole` then says.
std::vector<Box> boxes_in(std::string_view bytes, std::size_t from, std::size_t to,
                          bool* whole = nullptr) {
  std::vector<Box> boxes;
  if (whole) *whole = true;
  while (from + 8 <= to) {
    Box box{from, 8, big_endian(bytes, from), bytes.substr(from + 4, 4)};
    if (box.size == 0) box.size = to - from;
    if (box.size < 8 || box.size > to - from) {
      if (whole) *whole = false;
      break;
    }
    boxes.push_back(box);
    from += box.size;
  }
  return boxes;
}

const Box* child(const std::vector<Box>& boxes, std::string_view type) {
  for (const Box& box : boxes) {
    if (box.type == type) return &box;
  }
  return nullptr;
}

// Where the children of `box` begin: after its header, and after a full box's version and
// flags (meta is one in MP4, not in QuickTime's own files, where a child's size follows).
std::size_t children_of(std::string_view bytes, const Box& box) {
  std::size_t at = box.at + box.header;
  if (box.type == "meta" && at + 8 <= box.at + box.size && big_endian(bytes, at) == 0) at += 4;
  return at;
}

// The chain moov > udta > meta > ilst, outermost first; fewer when one is missing.
std::vector<Box> ilst_chain(std::string_view moov) {
  std::vector<Box> chain;
  const std::vector<Box> top = boxes_in(moov, 0, moov.size());
  if (top.empty() || top[0].type != "moov") return chain;
  chain.push_back(top[0]);
  for (std::string_view type : {"udta", "meta", "ilst"}) {
    const Box& outer = chain.back();
    const std::vector<Box> inner = boxes_in(moov, children_of(moov, outer), outer.at + outer.size);
    const Box* found = child(inner, type);
    if (found == nullptr) break;
    chain.push_back(*found);
  }
  return chain;
}

bool names_gain_tag(std::string_view name) {
  const auto tags = gain_tags();
  return std::any_of(tags.begin(), tags.end(),
                     [name](std::string_view tag) { return same_ignoring_case(tag, name); });
}

}  // namespace

namespace {

// The items of a moov box's ilst; none when it has none.
std::vector<Box> ilst_items(std::string_view moov) {
  const std::vector<Box> chain = ilst_chain(moov);
  if (chain.size() != 4) return {};
  const Box& ilst = chain.back();
  return boxes_in(moov, ilst.at + ilst.header, ilst.at + ilst.size);
}

// A freeform item's name, from its name box (a full box: version and flags, then the name);
// none when it has none.
std::optional<std::string_view> freeform_name(std::string_view moov, const Box& item) {
  const std::vector<Box> parts = boxes_in(moov, item.at + item.header, item.at + item.size);
  const Box* name = child(parts, "name");
  if (name == nullptr || name->size < 12) return std::nullopt;
  return moov.substr(name->at + 12, name->size - 12);
}

}  // namespace

std::vector<std::string> missing_items(std::string_view source, std::string_view output) {
  const std::vector<Box> had = ilst_items(output);
  std::vector<std::string> items;
  for (const Box& item : ilst_items(source)) {
    const bool freeform = item.type == "----";
    const std::optional<std::string_view> name =
        freeform ? freeform_name(source, item) : std::nullopt;
    if (name && names_gain_tag(*name)) continue;
    const bool there = std::any_of(had.begin(), had.end(), [&](const Box& other) {
      if (other.type != item.type) return false;
      return !freeform || (name && freeform_name(output, other) == name);
    });
    if (!there) items.emplace_back(source.substr(item.at, item.size));
  }
  return items;
}

std::optional<std::string> with_freeform_items(std::string_view moov,
                                               const std::vector<std::string>& items) {
  const std::vector<Box> chain = ilst_chain(moov);
  if (chain.size() != 4) return std::nullopt;
  std::size_t added = 0;
  for (const std::string& item : items) added += item.size();
  std::string grown(moov);
  for (const Box& box : chain) {
    const std::uint64_t size = std::uint64_t{box.size} + added;
    if (big_endian(moov, box.at) != box.size || size > UINT32_MAX) return std::nullopt;
    put_big_endian(grown, box.at, static_cast<std::uint32_t>(size));
  }
  std::string joined;
  for (const std::string& item : items) joined += item;
  grown.insert(chain.back().at + chain.back().size, joined);
  return grown;
}

namespace {

// The moov box of a file, and where it begins; with `last`, whether nothing follows it.
std::optional<std::string> read_moov(std::fstream& file, std::uint64_t& offset, bool& last) {
  file.seekg(0, std::ios::end);
  const std::uint64_t end = static_cast<std::uint64_t>(file.tellg());
  std::uint64_t at = 0;
  while (at + 8 <= end) {
    char header[16];
    file.seekg(static_cast<std::streamoff>(at));
    if (!file.read(header, 8)) return std::nullopt;
    std::uint64_t size = big_endian(std::string_view(header, 8), 0);
    if (size == 1) {
      if (!file.read(header + 8, 8)) return std::nullopt;
      size = (std::uint64_t{big_endian(std::string_view(header, 16), 8)} << 32) |
             big_endian(std::string_view(header, 16), 12);
    } else if (size == 0) {
      size = end - at;
    }
    if (size < 8 || size > end - at) return std::nullopt;
    if (std::string_view(header + 4, 4) == "moov") {
      if (size > (std::uint64_t{1} << 30)) return std::nullopt;
      std::string moov(static_cast<std::size_t>(size), '\0');
      file.seekg(static_cast<std::streamoff>(at));
      if (!file.read(moov.data(), static_cast<std::streamsize>(size))) return std::nullopt;
      offset = at;
      last = at + size == end;
      return moov;
    }
    at += size;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> carry_missing_tags(const std::filesystem::path& from,
                                              const std::filesystem::path& to) {
  std::fstream input(from, std::ios::in | std::ios::binary);
  std::uint64_t offset = 0;
  bool last = false;
  const std::optional<std::string> source = input ? read_moov(input, offset, last) : std::nullopt;
  if (!source) return std::nullopt;  // nothing that this reads: nothing to carry
  if (ilst_items(*source).empty()) return std::nullopt;
  std::fstream output(to, std::ios::in | std::ios::out | std::ios::binary);
  const std::optional<std::string> moov = output ? read_moov(output, offset, last) : std::nullopt;
  if (!moov) return "the output's moov box cannot be read";
  const std::vector<std::string> items = missing_items(*source, *moov);
  if (items.empty()) return std::nullopt;
  // Before the media, a grown moov would move every offset into it.
  if (!last) return "the output's moov box is not at its end";
  const std::optional<std::string> grown = with_freeform_items(*moov, items);
  if (!grown) return "the output's moov box has no ilst to hold them";
  output.seekp(static_cast<std::streamoff>(offset));
  output.write(grown->data(), static_cast<std::streamsize>(grown->size()));
  output.flush();
  if (!output) return "the output could not be written";
  return std::nullopt;
}

}  // namespace gainscout
