// SPDX-License-Identifier: Apache-2.0
#include "platform/process.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/write_signals_held.h"

namespace Platform {
namespace {

std::string ResolvePath(const char* path) {
  char resolved[PATH_MAX];
  return realpath(path, resolved) ? resolved : "";
}

// Any address inside this module.
constexpr char kModuleAnchor = 0;

}  // namespace

uint32_t GetProcessId() { return static_cast<uint32_t>(getpid()); }

uint32_t GetThreadId() { return static_cast<uint32_t>(gettid()); }

std::optional<std::string> GetEnvironmentVariable(const char* name) {
  const char* value = secure_getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void WriteToStandardError(std::string_view text) {
  // A standard error that takes no more, such as a pipe whose reader has gone, loses the message, not the process.
  const CWriteSignalsHeld held;
  std::fwrite(text.data(), 1, text.size(), stderr);
}

std::string GetExecutableFile() { return ResolvePath("/proc/self/exe"); }

std::string GetModuleFile() {
  Dl_info symbol{};
  link_map* module = nullptr;
  if (!dladdr1(&kModuleAnchor, &symbol, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP)) return {};
  // The loader has no name for the program itself.
  const std::string_view name = module->l_name;
  if (name.empty()) return GetExecutableFile();

  // The name may be relative to a working directory that has changed since; the origin was noted at loading. It may
  // also be a link from another folder, while what belongs beside the library lies beside the file that it names.
  std::string path(name);
  char origin[PATH_MAX];
  if (!name.starts_with('/') && dlinfo(module, RTLD_DI_ORIGIN, origin) == 0) {
    path = ResolvePath(origin) + '/' + std::string(name.substr(name.rfind('/') + 1));
  }
  const std::string file = ResolvePath(path.c_str());
  return file.empty() ? path : file;
}

std::string GetSystemDataDirectory() { return "/usr/share"; }

std::vector<std::string> ListLoadedLibraryFiles() {
  std::vector<std::string> files;
  // The program itself has no name here, and the kernel's own object no file.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* list) {
        if (info->dlpi_name && info->dlpi_name[0] == '/')
          static_cast<std::vector<std::string>*>(list)->emplace_back(info->dlpi_name);
        return 0;
      },
      &files);
  return files;
}

}  // namespace Platform
