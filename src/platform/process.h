// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

uint32_t GetProcessId();
uint32_t GetThreadId();

// No value when the variable is not set, or when the process runs with privileges that its user does not have.
std::optional<std::string> GetEnvironmentVariable(const char* name);

void WriteToStandardError(std::string_view text);

// Absolute paths, empty when unknown. The module is the shared library or program that this code is linked into.
std::string GetExecutableFile();
std::string GetModuleFile();
std::string GetSystemDataDirectory();
// The files of the shared libraries that the process has loaded, as the loader names them.
std::vector<std::string> ListLoadedLibraryFiles();

}  // namespace Platform
