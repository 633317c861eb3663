// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace Support {

struct CommandResult {
  int status;
  std::string output;
  std::string errors;
};

// Runs a shell command with `input` as its standard input. Throws if the program is not installed.
CommandResult RunCommand(const std::string& command, std::string_view input = {});

// The standard output of a command that has to succeed; throws with its error output otherwise.
std::string OutputOf(const std::string& command, std::string_view input = {});

}  // namespace Support
