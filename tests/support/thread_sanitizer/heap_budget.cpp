// SPDX-License-Identifier: Apache-2.0
// The C library's and C++'s allocation functions, for test programs built with ThreadSanitizer, with a budget that
// refuses blocks as a system whose memory has run out does (Support::LimitTheHeap). The runtime's allocator cannot be
// refused memory by the system: it maps memory of its own for every block that it serves, and ends the process where
// a limit on the address space refuses it, even where it is told to let allocations fail; nor does a limit on the
// resident memory make it refuse a block. So the refusal is made here, before the runtime is asked. Every call of the
// process to these functions comes here, those of the libraries that the program loads included, since a program's
// own definitions come before the runtime's; each block is still taken from the runtime, through its own entry points,
// so that the runtime tracks it. Built only with ThreadSanitizer, whose runtime exports those entry points.
//
// None of these functions is instrumented: they may run before the runtime is initialized, and the budget's atomics
// must not be taken for synchronization between the threads whose blocks they count. For the same reason they use the
// compiler's atomic operations, not std::atomic, whose members the compiler may leave out of line, and instrumented.

#include <malloc.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "support/heap.h"
#include "support/refused_new.h"

extern "C" {
void* __interceptor_malloc(size_t size);
void* __interceptor_calloc(size_t count, size_t size);
void* __interceptor_realloc(void* block, size_t size);
void __interceptor_free(void* block);
int __interceptor_posix_memalign(void** block, size_t alignment, size_t size);
void* __interceptor_aligned_alloc(size_t alignment, size_t size);
void* __interceptor_memalign(size_t alignment, size_t size);
void* __interceptor_valloc(size_t size);
void* __interceptor_pvalloc(size_t size);
size_t __interceptor_malloc_usable_size(void* block);
}

#define NOT_INSTRUMENTED __attribute__((no_sanitize("thread")))
// The program exports them (tests/CMakeLists.txt), for the libraries that it loads.
#define EXPORTED __attribute__((visibility("default"), no_sanitize("thread")))

namespace {

// Whether a budget is in force, and the bytes that blocks may still take. Blocks are counted by their usable size,
// only while a budget is in force: a block that was live before and is given back adds its size to what is left, as
// the system gives back what a block held, unless blocks given back make no room.
bool g_isLimited = false;
int64_t g_left = 0;
bool g_givenBackMakesRoom = true;

constexpr size_t kMostBytes = INT64_MAX;

NOT_INSTRUMENTED bool IsLimited() { return __atomic_load_n(&g_isLimited, __ATOMIC_ACQUIRE); }

// Takes `size` bytes from the budget, or refuses them where less is left. What is left is changed only where it
// suffices, so that a block that another thread is refused never makes this one refused too.
NOT_INSTRUMENTED bool Take(size_t size) {
  if (!IsLimited()) return true;
  if (size > kMostBytes) return false;
  const auto bytes = static_cast<int64_t>(size);
  int64_t left = __atomic_load_n(&g_left, __ATOMIC_RELAXED);
  do {
    if (left < bytes) return false;
  } while (!__atomic_compare_exchange_n(&g_left, &left, left - bytes, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED));
  return true;
}

// Counts `change` bytes more or fewer than were taken, which no budget refuses.
NOT_INSTRUMENTED void Adjust(int64_t change) {
  if (IsLimited()) __atomic_fetch_sub(&g_left, change, __ATOMIC_RELAXED);
}

NOT_INSTRUMENTED int64_t UsableSize(void* block) {
  return static_cast<int64_t>(__interceptor_malloc_usable_size(block));
}

NOT_INSTRUMENTED void* Refuse() {
  errno = ENOMEM;
  return nullptr;
}

// Counts a block of `size` bytes that was taken from the budget by its usable size, which may exceed what was asked
// for; or gives the bytes back where the runtime served none.
NOT_INSTRUMENTED void* Count(void* block, size_t size) {
  if (!IsLimited()) return block;
  Adjust((block ? UsableSize(block) : 0) - static_cast<int64_t>(size));
  return block;
}

NOT_INSTRUMENTED bool GivenBackMakesRoom() { return __atomic_load_n(&g_givenBackMakesRoom, __ATOMIC_RELAXED); }

NOT_INSTRUMENTED void Release(void* block) {
  if (block && IsLimited() && GivenBackMakesRoom()) Adjust(-UsableSize(block));
  __interceptor_free(block);
}

NOT_INSTRUMENTED void* Reallocate(void* block, size_t size) {
  if (!block) return Take(size) ? Count(__interceptor_malloc(size), size) : Refuse();
  // As the C library does: the block is given back.
  if (size == 0) {
    Release(block);
    return nullptr;
  }
  if (!IsLimited()) return __interceptor_realloc(block, size);
  // The block's own bytes are the room that it has, unless what is given back makes none.
  const int64_t room = GivenBackMakesRoom() ? UsableSize(block) : 0;
  const size_t growth = size > static_cast<size_t>(room) ? size - static_cast<size_t>(room) : 0;
  if (!Take(growth)) return Refuse();
  void* moved = __interceptor_realloc(block, size);
  if (!moved) {
    Adjust(-static_cast<int64_t>(growth));
  } else {
    Adjust(UsableSize(moved) - room - static_cast<int64_t>(growth));
  }
  return moved;
}

// The allocations of operator new, and the number of the one to refuse (0 for none): Support::RefuseNewAllocation.
uint64_t g_newAllocations = 0;
uint64_t g_refusedNew = 0;
bool g_wasNewRefused = false;

// As the C++ library's operator new does: the new-handler may make room; without one the failure is thrown.
NOT_INSTRUMENTED void* AllocateOrThrow(size_t size, size_t alignment) {
  if (Support::IsNewAllocationRefused()) throw std::bad_alloc();
  if (size == 0) size = 1;
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  for (;;) {
    if (Take(size)) {
      void* block = nullptr;
      if (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
        block = __interceptor_malloc(size);
      } else if (__interceptor_posix_memalign(&block, alignment, size) != 0) {
        block = nullptr;
      }
      if (Count(block, size)) return block;
    }
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

NOT_INSTRUMENTED void* AllocateOrNull(size_t size, size_t alignment) noexcept {
  try {
    return AllocateOrThrow(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

namespace Support {

NOT_INSTRUMENTED void LimitTheHeap(size_t room, TGivenBack givenBack) {
  __atomic_store_n(&g_isLimited, false, __ATOMIC_RELEASE);
  __atomic_store_n(&g_givenBackMakesRoom, givenBack == TGivenBack::MakesRoom, __ATOMIC_RELAXED);
  __atomic_store_n(&g_left, static_cast<int64_t>(room < kMostBytes ? room : kMostBytes), __ATOMIC_RELAXED);
  __atomic_store_n(&g_isLimited, true, __ATOMIC_RELEASE);
}

NOT_INSTRUMENTED void LiftTheHeapLimit() { __atomic_store_n(&g_isLimited, false, __ATOMIC_RELEASE); }

NOT_INSTRUMENTED uint64_t CountNewAllocations() { return __atomic_load_n(&g_newAllocations, __ATOMIC_RELAXED); }

NOT_INSTRUMENTED void RefuseNewAllocation(uint64_t count) {
  __atomic_store_n(&g_wasNewRefused, false, __ATOMIC_RELAXED);
  __atomic_store_n(&g_refusedNew, count ? CountNewAllocations() + count : 0, __ATOMIC_RELAXED);
}

NOT_INSTRUMENTED bool WasNewAllocationRefused() { return __atomic_load_n(&g_wasNewRefused, __ATOMIC_RELAXED); }

NOT_INSTRUMENTED bool IsNewAllocationRefused() {
  const uint64_t number = __atomic_add_fetch(&g_newAllocations, 1, __ATOMIC_RELAXED);
  if (number != __atomic_load_n(&g_refusedNew, __ATOMIC_RELAXED)) return false;
  __atomic_store_n(&g_wasNewRefused, true, __ATOMIC_RELAXED);
  return true;
}

}  // namespace Support

extern "C" {

EXPORTED void* malloc(size_t size) noexcept { return Take(size) ? Count(__interceptor_malloc(size), size) : Refuse(); }

EXPORTED void* calloc(size_t count, size_t size) noexcept {
  size_t bytes = 0;
  // Where the product overflows, the runtime answers as it answers any request beyond what it serves.
  if (__builtin_mul_overflow(count, size, &bytes)) return IsLimited() ? Refuse() : __interceptor_calloc(count, size);
  return Take(bytes) ? Count(__interceptor_calloc(count, size), bytes) : Refuse();
}

EXPORTED void* realloc(void* block, size_t size) noexcept { return Reallocate(block, size); }

EXPORTED void* reallocarray(void* block, size_t count, size_t size) noexcept {
  size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) return Refuse();
  return Reallocate(block, bytes);
}

EXPORTED void free(void* block) noexcept { Release(block); }

EXPORTED int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
  if (!Take(size)) return ENOMEM;
  const int result = __interceptor_posix_memalign(block, alignment, size);
  Count(result == 0 ? *block : nullptr, size);
  return result;
}

EXPORTED void* aligned_alloc(size_t alignment, size_t size) noexcept {
  return Take(size) ? Count(__interceptor_aligned_alloc(alignment, size), size) : Refuse();
}

EXPORTED void* memalign(size_t alignment, size_t size) noexcept {
  return Take(size) ? Count(__interceptor_memalign(alignment, size), size) : Refuse();
}

EXPORTED void* valloc(size_t size) noexcept { return Take(size) ? Count(__interceptor_valloc(size), size) : Refuse(); }

EXPORTED void* pvalloc(size_t size) noexcept {
  return Take(size) ? Count(__interceptor_pvalloc(size), size) : Refuse();
}

}  // extern "C"

EXPORTED void* operator new(size_t size) { return AllocateOrThrow(size, 0); }
EXPORTED void* operator new[](size_t size) { return AllocateOrThrow(size, 0); }
EXPORTED void* operator new(size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, static_cast<size_t>(alignment));
}
EXPORTED void* operator new[](size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, static_cast<size_t>(alignment));
}
EXPORTED void* operator new(size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, 0); }
EXPORTED void* operator new[](size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, 0); }
EXPORTED void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, static_cast<size_t>(alignment));
}
EXPORTED void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, static_cast<size_t>(alignment));
}

EXPORTED void operator delete(void* block) noexcept { Release(block); }
EXPORTED void operator delete[](void* block) noexcept { Release(block); }
EXPORTED void operator delete(void* block, size_t) noexcept { Release(block); }
EXPORTED void operator delete[](void* block, size_t) noexcept { Release(block); }
EXPORTED void operator delete(void* block, std::align_val_t) noexcept { Release(block); }
EXPORTED void operator delete[](void* block, std::align_val_t) noexcept { Release(block); }
EXPORTED void operator delete(void* block, size_t, std::align_val_t) noexcept { Release(block); }
EXPORTED void operator delete[](void* block, size_t, std::align_val_t) noexcept { Release(block); }
EXPORTED void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
EXPORTED void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
EXPORTED void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { Release(block); }
EXPORTED void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { Release(block); }
