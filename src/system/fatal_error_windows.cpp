#include "system/fatal_error.hpp"

namespace gainscout {

// The failure is a C++ exception thrown where it happened, so a debugger that stops at the
// throw shows the whole stack. GCC's C++ exceptions are not Microsoft's: WinDbg's "sxe eh"
// lets them pass, and the throw raises the system exception 0x20474343 ("GCC") instead. A stop
// on that code needs no symbols, so it works on the stripped release build as well.
std::string_view stack_trace_hint() noexcept {
  return "note: for a stack trace, run the same command under WinDbg after \"sxe 0x20474343\" "
         "(the exception that a C++ throw raises in this build)";
}

}  // namespace gainscout
