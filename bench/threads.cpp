// SPDX-License-Identifier: Apache-2.0
// Converts one generated document over and over, first on one thread and then on several at once, each thread with
// its own converter, and compares the throughput. Each round also gives the processor time per conversion: where it
// stays the same with more threads, the threads do not wait for each other, and a shortfall in throughput is the
// machine's (other work, fewer free cores) rather than the library's.
//
// Pin it to as many idle processors as threads (taskset -c 0-7): it reports the processors that it may run on, and
// says so when they are fewer than the threads.
//
//   bench_threads [--threads=8] [--conversions=24] [--rounds=3]    conversions per thread, on average

#include <quarnel/quarnel.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <latch>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/documents.h"
#include "support/measure.h"
#include "support/options.h"

namespace {

using namespace Bench;

constexpr double kBarPerThread = 0.9375;  // eight threads give seven and a half times the throughput of one

struct COptions {
  int threads = 8;
  int conversions = 24;
  int rounds = 3;
};

bool ReadOptions(int argc, char** argv, COptions& options) {
  for (const std::string_view argument : std::vector<std::string_view>(argv + 1, argv + argc)) {
    if (!ReadNumberOption(argument, "--threads=", options.threads) &&
        !ReadNumberOption(argument, "--conversions=", options.conversions) &&
        !ReadNumberOption(argument, "--rounds=", options.rounds)) {
      return false;
    }
  }
  return true;
}

struct CRound {
  // Conversions per second of wall time: the sum of the threads' own rates, each over the time from the common start
  // to the end of its last conversion. The pool runs dry with the threads ending up to one conversion apart; the idle
  // ends would count against threads in proportion to their number and not against the library.
  double throughput = 0;
  double cpuPerConversion = 0;
  double processors = 0;  // processor time over wall time: how many of them the threads had
  bool succeeded = true;
};

CRound Run(const std::string& document, int threads, int conversions) {
  std::vector<TQuarnelConverter*> converters(threads);
  std::ranges::generate(converters, QuarnelCreateObject);
  std::atomic<bool> succeeded = true;
  std::atomic<double> cpu = 0;
  std::atomic<double> rate = 0;
  std::atomic<int> remaining = threads * conversions;
  std::latch start(threads + 1);
  std::vector<std::jthread> workers;
  for (TQuarnelConverter* converter : converters) {
    workers.emplace_back([&, converter] {
      start.arrive_and_wait();
      const double began = ThreadSeconds();
      const double wallBegan = WallSeconds();
      int done = 0;
      // The threads share out the conversions as a pool would, so that one that the machine happens to slow does
      // not hold the others' finished work back at the end.
      for (; remaining.fetch_sub(1) > 0; ++done) {
        if (!ConvertInMemory(converter, document)) succeeded = false;
      }
      cpu += ThreadSeconds() - began;
      if (done > 0) rate += done / (WallSeconds() - wallBegan);
    });
  }
  start.arrive_and_wait();
  const double began = WallSeconds();
  workers.clear();
  const double wall = WallSeconds() - began;
  std::ranges::for_each(converters, QuarnelDestroyObject);
  const double total = double(threads) * conversions;
  return {.throughput = rate, .cpuPerConversion = cpu / total, .processors = cpu / wall, .succeeded = succeeded};
}

// The processors that the process may run on, which taskset narrows; the machine's count when that is not known.
int UsableProcessors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return static_cast<int>(std::thread::hardware_concurrency());
  return CPU_COUNT(&allowed);
}

void Print(int threads, const CRound& round) {
  std::printf("  %d thread%s: %.1f conversions/s, %.1f ms of processor time each, on %.1f processors%s\n", threads,
              threads == 1 ? "" : "s", round.throughput, round.cpuPerConversion * 1e3, round.processors,
              round.succeeded ? "" : " (a conversion failed)");
}

}  // namespace

int main(int argc, char** argv) {
  COptions options;
  if (!ReadOptions(argc, argv, options)) {
    std::fputs("usage: bench_threads [--threads=8] [--conversions=24] [--rounds=3]\n", stderr);
    return 2;
  }
  const int processors = UsableProcessors();
  if (processors < options.threads) {
    std::printf("only %d processors for %d threads: the ratio cannot reach the bar\n", processors, options.threads);
  }
  QuarnelInitialize();
  const std::string document = MakeMixedDocument();
  Run(document, 1, 2);  // fonts found and tables built before the clock runs
  std::vector<double> ratios;
  bool succeeded = true;
  for (int round = 1; round <= options.rounds; ++round) {
    std::printf("round %d, load average %s, %d of %u processors\n", round, LoadAverage().c_str(), processors,
                std::thread::hardware_concurrency());
    const CRound one = Run(document, 1, options.conversions);
    const CRound many = Run(document, options.threads, options.conversions);
    Print(1, one);
    Print(options.threads, many);
    succeeded = succeeded && one.succeeded && many.succeeded;
    ratios.push_back(many.throughput / one.throughput);
    // What the threads would give if each had a processor of its own: only their own costs count.
    std::printf("  throughput ratio %.2f; with a processor for each thread %.2f\n", ratios.back(),
                options.threads * one.cpuPerConversion / many.cpuPerConversion);
  }
  std::ranges::sort(ratios);
  const double median = ratios[ratios.size() / 2];
  const double bar = kBarPerThread * options.threads;
  std::printf("%d threads against 1: median throughput ratio %.2f of %d rounds, %s the bar of %.1f\n", options.threads,
              median, options.rounds, median >= bar ? "within" : "below", bar);
  QuarnelUnInitialize();
  return succeeded ? 0 : 1;
}
