// SPDX-License-Identifier: Apache-2.0
#include "platform/shared_library.h"

#include <dlfcn.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace Platform {
namespace {

// The loader keeps its words for each thread until they are read.
std::string TakeLoaderError() {
  const char* error = dlerror();
  return error ? error : "";
}

// Whether the loader failed for want of memory. Where it says so itself, it adds the system's text for ENOMEM, or
// "out of memory" when it could not even make its message. Its record of the library, which it fails to create only
// where the heap refuses the block, comes without the reason, since the loader reads an errno of its own, not the one
// that malloc set. A mapping of the library that the system refused comes without the reason too, which may also be
// a file system that allows no code to run: there the process must also be refused a block of writable memory that is
// larger than most libraries, for memory to be the cause.
bool IsOutOfMemory(std::string_view error) {
  if (error.find(std::strerror(ENOMEM)) != std::string_view::npos || error.find("out of memory") != error.npos ||
      error.find("cannot create shared object descriptor") != error.npos) {
    return true;
  }
  if (error.find("failed to map segment") == std::string_view::npos) return false;
  constexpr size_t kProbeSize = size_t{1} << 20;
  void* const probe = mmap(nullptr, kProbeSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (probe == MAP_FAILED) return errno == ENOMEM;
  munmap(probe, kProbeSize);
  return false;
}

}  // namespace

TLoadResult LoadSharedLibrary(const std::string& path, TUnloading unloading) {
  // For an empty name the loader would hand out the program itself.
  if (path.empty()) return {nullptr, "The path is empty."};
  const int flags = RTLD_NOW | RTLD_LOCAL | (unloading == TUnloading::Never ? RTLD_NODELETE : 0);
  if (void* module = dlopen(path.c_str(), flags)) return {module, {}};
  std::string error = TakeLoaderError();
  const bool isOutOfMemory = IsOutOfMemory(error);
  return {nullptr, std::move(error), isOutOfMemory};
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
