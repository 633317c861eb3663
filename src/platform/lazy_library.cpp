// SPDX-License-Identifier: Apache-2.0
#include "platform/lazy_library.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace Platform {
namespace {

// The loader ends a process that needs a library it cannot find before the process starts, and one that calls a
// function that no library defines when it calls it. A library loaded on first call does the same, so that no call is
// ever answered by a stand-in: nothing is converted without the code that the conversion needs. The function's name
// is null where the library itself cannot be loaded.
[[noreturn]] void Fail(const char* soname, const char* name) {
  const char* reason = dlerror();
  if (!reason) reason = "not found";
  if (name) {
    std::fprintf(stderr, "libquarnel: cannot find %s in %s: %s\n", name, soname, reason);
  } else {
    std::fprintf(stderr, "libquarnel: cannot load %s: %s\n", soname, reason);
  }
  std::fflush(stderr);
  std::abort();
}

}  // namespace

void* CLazyLibrary::Resolve(size_t index) {
  // Loaded for good, with its symbols kept out of the global scope; a host that loaded the library already shares its
  // copy with this one. The loader's reason is read on the thread that asked, as it keeps one for each thread.
  std::call_once(m_loading, [this] {
    m_module = dlopen(m_soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!m_module) Fail(m_soname, nullptr);
  });
  dlerror();
  void* const function = dlsym(m_module, m_names[index]);
  if (!function) Fail(m_soname, m_names[index]);
  std::atomic_ref(m_slots[index]).store(function, std::memory_order_release);
  return function;
}

}  // namespace Platform
