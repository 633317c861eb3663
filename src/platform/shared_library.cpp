// SPDX-License-Identifier: Apache-2.0
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace Platform {

TLoadResult LoadSharedLibrary(const std::string& path) {
  // For an empty name the loader would hand out the program itself.
  if (path.empty()) return {nullptr, "The path is empty."};
  if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return {module, {}};
  const char* error = dlerror();
  return {nullptr, error ? error : ""};
}

void* FindExport(void* module, const std::string& name) { return dlsym(module, name.c_str()); }

void UnloadSharedLibrary(void* module) { dlclose(module); }

}  // namespace Platform
