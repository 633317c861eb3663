// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace Platform {

struct TLoadResult {
  void* module = nullptr;
  std::string error;           // The loader's words, when there is no module.
  bool isOutOfMemory = false;  // Whether the library could not be loaded for want of memory.
};

struct TExportResult {
  void* address = nullptr;
  std::string error;  // The loader's words, when there is no such export.
};

// Whether a library may leave the process when the last one who loaded it unloads it.
enum class TUnloading { Allowed, Never };

// A name without a slash is searched for as the system's loader does. Its symbols stay out of the global scope.
TLoadResult LoadSharedLibrary(const std::string& path, TUnloading unloading = TUnloading::Allowed);
void* FindExport(void* module, const std::string& name);
TExportResult FindExportOrReason(void* module, const char* name);
void UnloadSharedLibrary(void* module);

}  // namespace Platform
