// SPDX-License-Identifier: Apache-2.0
#include "support/refused_new.h"

// ThreadSanitizer's test programs count and refuse in their own allocation functions, which define these there.
#if !defined(__SANITIZE_THREAD__)

#include <atomic>
#include <cstdlib>
#include <new>

namespace Support {
namespace {

std::atomic<uint64_t> g_allocations{0};
// The number of the allocation to refuse; 0 for none.
std::atomic<uint64_t> g_refused{0};
std::atomic<bool> g_wasRefused{false};

}  // namespace

uint64_t CountNewAllocations() { return g_allocations.load(std::memory_order_relaxed); }

void RefuseNewAllocation(uint64_t count) {
  g_wasRefused.store(false, std::memory_order_relaxed);
  g_refused.store(count ? CountNewAllocations() + count : 0, std::memory_order_relaxed);
}

bool WasNewAllocationRefused() { return g_wasRefused.load(std::memory_order_relaxed); }

bool IsNewAllocationRefused() {
  const uint64_t number = g_allocations.fetch_add(1, std::memory_order_relaxed) + 1;
  if (number != g_refused.load(std::memory_order_relaxed)) return false;
  g_wasRefused.store(true, std::memory_order_relaxed);
  return true;
}

}  // namespace Support

#endif

// AddressSanitizer's test programs have operator new of their own, which asks IsNewAllocationRefused too, and so do
// ThreadSanitizer's. Elsewhere this one takes the place of the standard library's, which the library's
// code calls as well; its other forms, the arrays' and the nothrow ones, come to it.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
void* operator new(std::size_t size) {
  if (Support::IsNewAllocationRefused()) throw std::bad_alloc();
  for (;;) {
    if (void* block = std::malloc(size ? size : 1)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}
#endif
