// SPDX-License-Identifier: Apache-2.0
#include "support/command.h"

#include <sys/wait.h>

#include <cstdlib>
#include <stdexcept>

#include "support/files.h"

namespace Support {

// Runs a shell command over files: the input is written to a temporary directory, the shell
// redirects the three standard streams there, and RunCommand reads the results back while the
// directory object still lives; OutputOf turns a nonzero status into an exception.
CommandResult RunCommand(const std::string& command, std::string_view input) {
  constexpr int kCommandNotFound = 127;
  const CTempDir dir;
  const std::string line =
      "(" + command + "\n) <" + dir.Write("in", input) + " >" + dir.Path("out") + " 2>" + dir.Path("err");
  const int status = std::system(line.c_str());
  // -1 stands for a shell that did not exit normally; real exit codes lie between 0 and 255.
  CommandResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.Read("out"), dir.Read("err")};
  if (result.status == kCommandNotFound) throw std::runtime_error("run scripts/setup: " + result.errors);
  return result;
}

std::string OutputOf(const std::string& command, std::string_view input) {
  CommandResult result = RunCommand(command, input);
  if (result.status != 0) {
    throw std::runtime_error(command + " exited with " + std::to_string(result.status) + ": " + result.errors);
  }
  return std::move(result.output);
}

}  // namespace Support
