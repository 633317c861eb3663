// SPDX-License-Identifier: Apache-2.0
// Converts the given files in turn, COUNT conversions in all, on one handle, and prints the resident memory of the
// process after 1, 10, 100, 1000... of them, and the bytes in use on the heap: a handle that serves a long-running host
// must not grow.
//
//   bench_convert_repeatedly [-n COUNT] [-r EVERY] FILE...
//
// COUNT is 1000 and EVERY 1000 unless given: after EVERY conversions the figures come every EVERY conversions.

#include <malloc.h>
#include <quarnel/quarnel.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

// The resident set of this process in kilobytes, as the kernel counts it.
long ReadResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  long count = 1000;
  long reportEvery = 1000;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "-n" && i + 1 < argc) {
      count = std::atol(argv[++i]);
    } else if (argument == "-r" && i + 1 < argc) {
      reportEvery = std::atol(argv[++i]);
    } else {
      inputs.push_back(Support::ReadFile(argument));
    }
  }
  if (inputs.empty() || count < 1 || reportEvery < 1) {
    std::fprintf(stderr, "usage: bench_convert_repeatedly [-n COUNT] [-r EVERY] FILE...\n");
    return 2;
  }

  QuarnelInitialize();
  TQuarnelConverter* converter = QuarnelCreateObject();
  long failures = 0;
  long nextReport = 1;
  for (long done = 1; done <= count; ++done) {
    const std::string& input = inputs[(done - 1) % inputs.size()];
    void* output = nullptr;
    void* log = nullptr;
    size_t outputSize = 0;
    size_t logSize = 0;
    if (!QuarnelConvertMemA(converter, input.data(), input.size(), nullptr, &output, &outputSize, &log, &logSize))
      ++failures;
    QuarnelFreeMem(output);
    QuarnelFreeMem(log);
    if (done == nextReport || done == count) {
      std::printf("conversions=%ld rss_kb=%ld heap_kb=%zu failures=%ld\n", done, ReadResidentKilobytes(),
                  mallinfo2().uordblks / 1024, failures);
      std::fflush(stdout);
      nextReport = nextReport < reportEvery ? nextReport * 10 : nextReport + reportEvery;
    }
  }
  QuarnelDestroyObject(converter);
  QuarnelUnInitialize();
  return failures == 0 ? 0 : 1;
}
