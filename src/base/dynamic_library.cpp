// SPDX-License-Identifier: Apache-2.0
#include "base/dynamic_library.h"

#include <utility>

#include "base/trace.h"
#include "platform/shared_library.h"

namespace ZEB {
namespace {

constexpr std::string_view kComponent = "Module";
// The system's message for a failure is read into a buffer of this many characters.
constexpr size_t kMaxSystemMessageLength = 256;

}  // namespace

CDynamicLibrary::CDynamicLibrary(std::string_view path) {
  TraceDebug(kComponent, "Loading \"%s\"...", path);
  const Platform::TLoadResult result = Platform::LoadSharedLibrary(std::string(path));
  m_module = result.module;
  if (m_module) return;
  const std::u16string message = FormatW(u"%S", result.error).substr(0, kMaxSystemMessageLength);
  m_errorText = FormatW(u"Error loading \"%S\": %s", path, message);
  TraceError(kComponent, "%S", m_errorText);
}

void* CDynamicLibrary::GetProcAddress(std::string_view name) const {
  return m_module ? Platform::FindExport(m_module, std::string(name)) : nullptr;
}

void CDynamicLibrary::Unload() {
  if (m_module) Platform::UnloadSharedLibrary(std::exchange(m_module, nullptr));
}

}  // namespace ZEB
