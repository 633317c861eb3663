// SPDX-License-Identifier: Apache-2.0
// Generates a file of about a gigabyte of pictures in a temporary folder, converts it file to file in a process of its
// own, and gives that process's peak memory. The folder is removed afterwards.
//
//   bench_large_file [--megabytes=1024] [--folder=DIR]    DIR is $TMPDIR or /tmp unless given

#include <quarnel/quarnel.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/documents.h"
#include "support/measure.h"
#include "support/options.h"

namespace {

using namespace Bench;
namespace fs = std::filesystem;

constexpr double kBarMegabytes = 200;

struct COptions {
  uint64_t megabytes = 1024;
  fs::path folder = fs::temp_directory_path();
};

bool ReadOptions(int argc, char** argv, COptions& options) {
  for (const std::string_view argument : std::vector<std::string_view>(argv + 1, argv + argc)) {
    if (ReadNumberOption(argument, "--megabytes=", options.megabytes)) continue;
    if (argument.starts_with("--folder=")) {
      options.folder = argument.substr(9);
    } else {
      return false;
    }
  }
  return true;
}

// The folder and all in it go when this does.
class CTemporaryFolder {
 public:
  explicit CTemporaryFolder(const fs::path& parent) {
    std::string pattern = (parent / "quarnel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) m_path = pattern;
  }
  ~CTemporaryFolder() {
    std::error_code ignored;
    if (!m_path.empty()) fs::remove_all(m_path, ignored);
  }
  CTemporaryFolder(const CTemporaryFolder&) = delete;
  CTemporaryFolder& operator=(const CTemporaryFolder&) = delete;

  const fs::path& Path() const { return m_path; }

 private:
  fs::path m_path;
};

bool Generate(const fs::path& path, uint64_t bytes) {
  std::vector<char> buffer(1 << 20);
  std::ofstream out;
  out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  out.open(path, std::ios::binary);
  return out && WritePictureDocument(out, bytes);
}

struct CChild {
  bool converted = false;
  double seconds = 0;    // processor time
  double megabytes = 0;  // peak resident memory
};

// Converts in a process of its own, so that the peak is the conversion's alone.
CChild ConvertInChild(const fs::path& input, const fs::path& output, const fs::path& log) {
  const pid_t child = fork();
  if (child == 0) {
    QuarnelInitialize();
    TQuarnelConverter* converter = QuarnelCreateObject();
    const bool converted = QuarnelConvertA(converter, input.c_str(), nullptr, output.c_str(), log.c_str());
    if (!converted) std::fprintf(stderr, "conversion failed: %s\n", QuarnelGetErrorMessageA(converter));
    QuarnelDestroyObject(converter);
    QuarnelUnInitialize();
    _exit(converted ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return {};
  const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec * 1e-6; };
  return {.converted = WIFEXITED(status) && WEXITSTATUS(status) == 0,
          .seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime),
          .megabytes = static_cast<double>(usage.ru_maxrss) / 1024};
}

}  // namespace

int main(int argc, char** argv) {
  COptions options;
  if (!ReadOptions(argc, argv, options)) {
    std::fputs("usage: bench_large_file [--megabytes=1024] [--folder=DIR]\n", stderr);
    return 2;
  }
  const CTemporaryFolder folder(options.folder);
  if (folder.Path().empty()) {
    std::fprintf(stderr, "cannot make a folder in %s\n", options.folder.c_str());
    return 1;
  }
  const fs::path input = folder.Path() / "pictures.pdf";
  const fs::path output = folder.Path() / "pictures-a.pdf";
  if (!Generate(input, options.megabytes << 20)) {
    std::fprintf(stderr, "cannot write %s\n", input.c_str());
    return 1;
  }
  std::printf("load average %s\n", LoadAverage().c_str());
  const double began = WallSeconds();
  const CChild child = ConvertInChild(input, output, folder.Path() / "pictures.log");
  const double wall = WallSeconds() - began;
  std::error_code missing;  // no output when the conversion failed
  const uintmax_t outputSize = fs::file_size(output, missing);
  std::printf(
      "%.0f MB in, %.0f MB out, %s in %.1f s (%.1f s of processor time): peak memory %.0f MB, %s the bar of "
      "%.0f MB\n",
      static_cast<double>(fs::file_size(input)) / (1 << 20),
      missing ? 0.0 : static_cast<double>(outputSize) / (1 << 20), child.converted ? "converted" : "not converted",
      wall, child.seconds, child.megabytes, child.megabytes < kBarMegabytes ? "within" : "above", kBarMegabytes);
  return child.converted ? 0 : 1;
}
