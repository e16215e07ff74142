#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "measure/ffmpeg_output.hpp"

namespace gainscout {

// Reads the record from ffmpeg's standard error line by line, as the line tail splits it (each
// line without its line end), keeping nothing but the record itself. Once the input's
// description is over, done() is true and later lines are not looked at.
class InputRecordReader {
 public:
  void read_line(std::string_view line);
  bool done() const noexcept { return stage_ == Stage::Done; }
  // The record so far.
  const InputRecord& record() const noexcept { return record_; }
  // The record so far; the reader starts over.
  InputRecord finish();

 private:
  enum class Stage { BeforeInput, Input, Mapping, Done };

  Stage stage_ = Stage::BeforeInput;
  InputRecord record_;
  // The stream whose Metadata lines may follow (an index into record_.audio), and the indent
  // of its line: a title line belongs to it only when indented further.
  std::optional<std::size_t> open_stream_;
  std::optional<std::size_t> open_picture_;  // a picture's Metadata lines are read like those
  std::size_t open_indent_ = 0;
};

}  // namespace gainscout
