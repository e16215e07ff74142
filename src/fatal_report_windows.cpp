#include "fatal_error.hpp"

namespace gainscout {

// The failure is a C++ exception thrown where it happened, so a debugger that stops at the
// throw shows the whole stack: WinDbg's "sxe eh" stops at C++ exceptions, as gdb's catch throw.
std::string_view stack_trace_hint() noexcept {
  return "note: for a stack trace, run the same command under WinDbg after \"sxe eh\", or under "
         "gdb -ex \"catch throw\" -ex run --args";
}

}  // namespace gainscout
