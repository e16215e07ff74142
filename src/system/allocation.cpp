/*
 * Routes the global operator new and delete through malloc and free, counting the requests that
 * reach malloc. Plain forms hand out the malloc address itself, while aligned forms hand out a
 * shifted address with the malloc one stored just before it, so each kind of block must go back
 * through its matching delete. The throwing forms turn a null result into fail_allocation, which
 * reports the size and ends the process, so their callers see neither null nor std::bad_alloc.
 */
#include "system/allocation.hpp"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string_view>

#include "system/standard_streams.hpp"

namespace gainscout {
namespace {

std::atomic<std::uint64_t> allocations{0};

// Counts before calling malloc, so failed attempts are included. A zero size asks for one byte,
// because malloc(0) may return null, which operator new would take for exhaustion.
void* allocate(std::size_t size) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

// Over-aligned blocks keep the address that malloc gave just before the aligned start, so that
// they can be freed the same way on every platform (the Windows C runtime has no aligned_alloc).
void* allocate_aligned(std::size_t size, std::size_t alignment) noexcept {
  // Without this test the sum below could wrap round, and malloc would return a block far too
  // small.
  if (size > SIZE_MAX - alignment - sizeof(void*)) return nullptr;
  void* block = allocate(size + alignment + sizeof(void*));
  if (block == nullptr) return nullptr;
  // With 8-byte pointers, alignment 32 and a block at 0x1010, 0x1010 + 8 + 31 = 0x1037 rounds down
  // to 0x1020, and the slot at 0x1018 still lies inside the block. The mask works for powers of
  // two only.
  const std::uintptr_t start =
      (reinterpret_cast<std::uintptr_t>(block) + sizeof(void*) + alignment - 1) & ~(alignment - 1);
  reinterpret_cast<void**>(start)[-1] = block;
  return reinterpret_cast<void*>(start);
}

void free_aligned(void* memory) noexcept {
  if (memory != nullptr) std::free(static_cast<void**>(memory)[-1]);
}

}  // namespace

std::uint64_t allocation_count() noexcept { return allocations.load(std::memory_order_relaxed); }

void fail_allocation(std::size_t size) noexcept {
  // A 64-bit size has at most 20 digits. They are filled in from the end, and zero still gives one
  // digit.
  char digits[24];
  char* end = digits + sizeof digits;
  char* at = end;
  do {
    *--at = static_cast<char>('0' + size % 10);
    size /= 10;
  } while (size != 0);
  write_standard_error("memory allocation of ");
  write_standard_error(std::string_view(at, static_cast<std::size_t>(end - at)));
  write_standard_error(" bytes failed");
  fail_fast();
}

}  // namespace gainscout

// The replaceable global allocation functions. Every form that may fail ends the process the
// same way; the nothrow forms keep their contract and return null.
void* operator new(std::size_t size) {
  void* memory = gainscout::allocate(size);
  if (memory == nullptr) gainscout::fail_allocation(size);
  return memory;
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  void* memory = gainscout::allocate_aligned(size, static_cast<std::size_t>(alignment));
  if (memory == nullptr) gainscout::fail_allocation(size);
  return memory;
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return ::operator new(size, alignment);
}
// Bypasses fail_allocation, so a null result reaches the caller.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return gainscout::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return gainscout::allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return gainscout::allocate_aligned(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return gainscout::allocate_aligned(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { gainscout::free_aligned(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { gainscout::free_aligned(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
  gainscout::free_aligned(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
  gainscout::free_aligned(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  gainscout::free_aligned(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  gainscout::free_aligned(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
