// Asks for more memory than any machine has, through the program's allocation functions.
#include <cstddef>
#include <new>

int main() {
  void* volatile memory = ::operator new(static_cast<std::size_t>(1) << 62);
  ::operator delete(memory);
  return 0;
}
