/*
 * Ends the process on POSIX through abort, which does not unwind.
 */
#include <cstdlib>

#include "system/allocation.hpp"

namespace gainscout {

void fail_fast() noexcept { std::abort(); }

}  // namespace gainscout
