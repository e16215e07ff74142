#include "system/fatal_error.hpp"

namespace gainscout {

// The failure is a C++ exception thrown where it happened, so a debugger that stops at the
// throw shows the whole stack.
std::string_view stack_trace_hint() noexcept {
  return "note: for a stack trace, run the same command under gdb -ex 'catch throw' -ex run --args";
}

}  // namespace gainscout
