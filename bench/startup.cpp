// SPDX-License-Identifier: Apache-2.0
// What a conversion costs besides the document: in a new process, which loads the library and makes on first use what
// the process shares (installed fonts, colour management, digests), and in a process that has converted before. A user
// who converts an archive of small files one command at a time pays the first on every file.
//
//   bench_startup [--processes=20] [--conversions=20]
//
// Runs quarnel-convert from this program's folder PROCESSES times with --help only, PROCESSES times on a one-page
// document with a font to substitute and, when the system has the RGB profile below, PROCESSES times on a page drawn in
// an ICCBased space of that profile, which a new process meets for the first time, and PROCESSES times on a document of
// some dozen pages with a picture on each, whose data the analyses read into blocks of some hundred kilobytes and give
// back; it prints the mean processor time of each kind of process. Then it converts the document with the font
// CONVERSIONS times on one handle in this process and prints the first conversion's time and the mean of the others.

#include <fcntl.h>
#include <quarnel/quarnel.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/documents.h"
#include "support/measure.h"
#include "support/options.h"

extern char** environ;

namespace {

using namespace Bench;

struct COptions {
  int processes = 20;
  int conversions = 20;
};

bool ReadOptions(int argc, char** argv, COptions& options) {
  for (const std::string_view argument : std::vector<std::string_view>(argv + 1, argv + argc)) {
    if (!ReadNumberOption(argument, "--processes=", options.processes) &&
        !ReadNumberOption(argument, "--conversions=", options.conversions)) {
      return false;
    }
  }
  return true;
}

constexpr const char* kRGBProfile = "/usr/share/color/icc/colord/sRGB.icc";

double SecondsOf(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }

// The processor time of the command, run to its end with its output discarded; negative if it could not run or failed.
double RunCommand(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) return -1;
  // Exit status 3 is a conversion with a loss the mask forbids, which still wrote its output.
  if (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3) return -1;
  return SecondsOf(usage.ru_utime) + SecondsOf(usage.ru_stime);
}

// The mean over `count` runs, in milliseconds; negative if one failed.
double MeanMilliseconds(const std::vector<std::string>& arguments, int count) {
  double total = 0;
  for (int i = 0; i < count; ++i) {
    const double seconds = RunCommand(arguments);
    if (seconds < 0) return -1;
    total += seconds;
  }
  return total * 1e3 / count;
}

}  // namespace

int main(int argc, char** argv) {
  COptions options;
  if (!ReadOptions(argc, argv, options)) {
    std::fputs("usage: bench_startup [--processes=20] [--conversions=20]\n", stderr);
    return 2;
  }
  const std::filesystem::path tool = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "quarnel-convert";
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("bench_startup." + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string input = (folder / "in.pdf").string(), output = (folder / "out.pdf").string();
  const std::string document = MakeDocument(Item::Fonts, 1);
  std::ofstream(input, std::ios::binary) << document;
  std::ostringstream profile;
  profile << std::ifstream(kRGBProfile, std::ios::binary).rdbuf();
  const std::string profileInput = (folder / "profile.pdf").string();
  if (!profile.str().empty()) std::ofstream(profileInput, std::ios::binary) << MakeProfileDocument(profile.str());
  const std::string mixedInput = (folder / "mixed.pdf").string();
  std::ofstream(mixedInput, std::ios::binary) << MakeMixedDocument();

  std::printf("load average %s\n", LoadAverage().c_str());
  const double loading = MeanMilliseconds({tool.string(), "--help"}, options.processes);
  const double converting = MeanMilliseconds({tool.string(), input, output}, options.processes);
  const double profiled =
      profile.str().empty() ? 0 : MeanMilliseconds({tool.string(), profileInput, output}, options.processes);
  const double mixed = MeanMilliseconds({tool.string(), mixedInput, output}, options.processes);
  std::filesystem::remove_all(folder);
  if (loading < 0 || converting < 0 || profiled < 0 || mixed < 0) {
    std::fprintf(stderr, "%s could not be run, or failed\n", tool.c_str());
    return 1;
  }
  std::printf("processor time per process: %.1f ms to load and leave, %.1f ms to convert one page\n", loading,
              converting);
  if (profile.str().empty()) {
    std::printf("no page in an ICCBased space: %s cannot be read\n", kRGBProfile);
  } else {
    std::printf("processor time per process: %.1f ms to convert one page in an ICCBased space\n", profiled);
  }
  std::printf("processor time per process: %.1f ms to convert a document of some dozen pages with a picture on each\n",
              mixed);

  QuarnelInitialize();
  TQuarnelConverter* converter = QuarnelCreateObject();
  bool succeeded = true;
  double first = 0, others = 0;
  for (int i = 0; i < options.conversions; ++i) {
    const double start = ProcessSeconds();
    succeeded = ConvertInMemory(converter, document) && succeeded;
    (i == 0 ? first : others) += ProcessSeconds() - start;
  }
  QuarnelDestroyObject(converter);
  QuarnelUnInitialize();
  std::printf("in one process: the first conversion %.1f ms, each later one %.1f ms%s\n", first * 1e3,
              options.conversions > 1 ? others * 1e3 / (options.conversions - 1) : 0.0,
              succeeded ? "" : " (a conversion failed)");
  return succeeded ? 0 : 1;
}
