// SPDX-License-Identifier: Apache-2.0
#include "platform/lazy_library.h"

#include <dlfcn.h>

#include <atomic>

namespace Platform {
namespace {

// Zero in every register that carries a result.
extern "C" long LazyFunctionMissing() { return 0; }

}  // namespace

void* CLazyLibrary::Resolve(size_t index) {
  // Loaded for good, with its symbols kept out of the global scope; a host that loaded the library already shares its
  // copy with this one.
  std::call_once(m_loading, [this] { m_module = dlopen(m_soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE); });
  void* function = m_module ? dlsym(m_module, m_names[index]) : nullptr;
  if (!function) function = reinterpret_cast<void*>(&LazyFunctionMissing);
  std::atomic_ref(m_slots[index]).store(function, std::memory_order_release);
  return function;
}

}  // namespace Platform
