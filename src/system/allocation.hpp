#pragma once

#include <cstddef>
#include <cstdint>

namespace gainscout {

// The program replaces the global allocation functions: when memory cannot be obtained it
// writes "memory allocation of N bytes failed" to standard error and ends the process at once
// through the system's fail-fast service, without unwinding or flushing anything.

// How many allocations the program has made so far; tests use it to show that a piece of code
// allocates nothing.
std::uint64_t allocation_count() noexcept;

// Writes the message for a failed request of `size` bytes and ends the process. Allocates
// nothing.
[[noreturn]] void fail_allocation(std::size_t size) noexcept;

// The system's fail-fast termination. Platform file.
[[noreturn]] void fail_fast() noexcept;

}  // namespace gainscout
