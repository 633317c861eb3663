// SPDX-License-Identifier: Apache-2.0
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace Platform {
namespace {

// The loader keeps its words for each thread until they are read.
std::string TakeLoaderError() {
  const char* error = dlerror();
  return error ? error : "";
}

}  // namespace

TLoadResult LoadSharedLibrary(const std::string& path, TUnloading unloading) {
  // For an empty name the loader would hand out the program itself.
  if (path.empty()) return {nullptr, "The path is empty."};
  const int flags = RTLD_NOW | RTLD_LOCAL | (unloading == TUnloading::Never ? RTLD_NODELETE : 0);
  if (void* module = dlopen(path.c_str(), flags)) return {module, {}};
  return {nullptr, TakeLoaderError()};
}

void* FindExport(void* module, const std::string& name) { return dlsym(module, name.c_str()); }

TExportResult FindExportOrReason(void* module, const char* name) {
  dlerror();
  if (void* address = dlsym(module, name)) return {address, {}};
  std::string error = TakeLoaderError();
  return {nullptr, error.empty() ? std::string(name) + " is null" : std::move(error)};
}

void UnloadSharedLibrary(void* module) { dlclose(module); }

}  // namespace Platform
