// SPDX-License-Identifier: Apache-2.0
#include "base/lazy_library.h"

#include <atomic>
#include <vector>

#include "base/format.h"
#include "base/trace.h"
#include "platform/shared_library.h"

namespace ZEB {
namespace {

constexpr std::string_view kComponent = "Module";

[[noreturn]] void Fail(std::u16string text) {
  TraceError(kComponent, "%S", text);
  throw CMissingLibraryError(std::move(text));
}

}  // namespace

void* CLazyLibrary::Resolve(size_t index) {
  const std::scoped_lock lock(m_loading);
  if (!m_loaded) Load();
  return std::atomic_ref(m_slots[index]).load(std::memory_order_relaxed);
}

// Loaded for good, with its symbols kept out of the global scope; a host that loaded the library already shares its
// copy with this one. Every function is found before any slot changes, so that a library is used whole or not at all.
void CLazyLibrary::Load() {
  const Platform::TLoadResult library = Platform::LoadSharedLibrary(m_soname, Platform::TUnloading::Never);
  // The library is there; the call that needed it fails as any other that memory cut short.
  if (library.isOutOfMemory) {
    TraceError(kComponent, "Cannot load %s for want of memory: %s", m_soname, library.error);
    GetOutOfMemoryError().Throw();
  }
  if (!library.module) Fail(FormatW(u"Cannot load %S: %S", m_soname, library.error));
  std::vector<void*> functions;
  for (size_t begin = 0, end; (end = m_names.find('\0', begin)) != std::string_view::npos; begin = end + 1) {
    const char* name = m_names.data() + begin;
    const Platform::TExportResult function = Platform::FindExportOrReason(library.module, name);
    if (!function.address) Fail(FormatW(u"Cannot find %S in %S: %S", name, m_soname, function.error));
    functions.push_back(function.address);
  }
  for (size_t i = 0; i < functions.size(); ++i) {
    std::atomic_ref(m_slots[i]).store(functions[i], std::memory_order_release);
  }
  m_loaded = true;
}

}  // namespace ZEB
