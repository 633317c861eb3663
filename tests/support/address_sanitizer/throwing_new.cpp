// SPDX-License-Identifier: Apache-2.0
// The throwing forms of operator new, for test programs built with AddressSanitizer. The runtime's own forms end the
// process where the allocator cannot serve a request, even where it is told to let allocations fail
// (allocator_may_return_null): they never throw std::bad_alloc, so the paths that handle memory that runs out could
// not be run. These forms take the block from the runtime's forms that do not throw, which record it as one that
// operator new made, so that a delete that does not match, a use after free and a leak are still reported; where the
// runtime is not told to let allocations fail, those forms end the process with the same report as before.

#include <cstddef>
#include <new>

#include "support/refused_new.h"

namespace {

// As the standard's operator new does: the new-handler may make room; without one the failure is thrown.
template <typename Allocate>
void* AllocateOrThrow(Allocate allocate) {
  if (Support::IsNewAllocationRefused()) throw std::bad_alloc();
  for (;;) {
    if (void* block = allocate()) return block;
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

void* operator new(std::size_t size) {
  return AllocateOrThrow([size] { return ::operator new(size, std::nothrow); });
}

void* operator new[](std::size_t size) {
  return AllocateOrThrow([size] { return ::operator new[](size, std::nothrow); });
}

void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow([size, alignment] { return ::operator new(size, alignment, std::nothrow); });
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow([size, alignment] { return ::operator new[](size, alignment, std::nothrow); });
}
