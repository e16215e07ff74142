#include <windows.h>

#include "system/allocation.hpp"

namespace gainscout {

// The compiler's __fastfail: interrupt 0x29 with the reason in ecx ends the process at once,
// without running handlers or unwinding, and Windows reports a fail-fast termination (status
// 0xC0000409) rather than an ordinary crash. The mingw-w64 headers of Debian 12 do not have the
// intrinsic yet.
void fail_fast() noexcept {
  __asm__ __volatile__("int $0x29" : : "c"(FAST_FAIL_FATAL_APP_EXIT) : "memory");
  __builtin_unreachable();
}

}  // namespace gainscout
