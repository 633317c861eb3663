// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace Platform {

struct TLoadResult {
  void* module = nullptr;
  std::string error;  // The loader's words, when there is no module.
};

// A name without a slash is searched for as the system's loader does.
TLoadResult LoadSharedLibrary(const std::string& path);
void* FindExport(void* module, const std::string& name);
void UnloadSharedLibrary(void* module);

}  // namespace Platform
