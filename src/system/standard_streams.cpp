/*
 * Splits each write at its last line end: the part up to it goes to the sink after whatever was
 * held, and the rest waits in the buffer or, if too long, is passed on directly. Write and flush
 * take the same non-recursive mutex, so a sink must not call back into its own stream. Held text
 * needs a final flush, as no destructor sends it.
 */
#include "system/standard_streams.hpp"

#include <algorithm>
#include <utility>

namespace gainscout {

std::optional<SystemError> LineBufferedOutput::pass(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return sink_(text);
}

std::optional<SystemError> LineBufferedOutput::flush() {
  std::lock_guard guard(lock_);
  const std::size_t held = std::exchange(used_, 0);
  return pass(std::string_view(buffer_, held));
}

std::optional<SystemError> LineBufferedOutput::write(std::string_view text) {
  std::lock_guard guard(lock_);
  const std::size_t last_line_end = text.rfind('\n');
  if (last_line_end != std::string_view::npos) {
    const std::string_view complete = text.substr(0, last_line_end + 1);
    text.remove_prefix(complete.size());
    // What the buffer held goes first; joining the two here would need a second buffer.
    const std::size_t held = std::exchange(used_, 0);
    if (auto error = pass(std::string_view(buffer_, held))) return error;
    if (auto error = pass(complete)) return error;
  }
  // With 1000 bytes held, 24 more just fit; 25 send the 1000 out first.
  if (used_ + text.size() > capacity) {
    const std::size_t held = std::exchange(used_, 0);
    if (auto error = pass(std::string_view(buffer_, held))) return error;
  }
  // Nothing is held here: any held byte plus this much exceeded the capacity above.
  if (text.size() >= capacity) return pass(text);
  std::copy(text.begin(), text.end(), buffer_ + used_);
  used_ += text.size();
  return std::nullopt;
}

LineBufferedOutput& standard_output() {
  static LineBufferedOutput stream(
      [](std::string_view text) { return write_to_system(StandardStream::Output, text); });
  return stream;
}

void write_standard_error(std::string_view text) {
  static std::mutex lock;
  std::lock_guard guard(lock);
  (void)write_to_system(StandardStream::Error, text);
}

}  // namespace gainscout
