// SPDX-License-Identifier: Apache-2.0
// Converts one generated document over and over, first on one thread and then on several at once, each thread with
// its own converter and the same number of conversions on average, and compares the throughput: the conversions over
// the wall time from the common start until the last thread ends. That figure is the one held to the bar. The threads
// share out the conversions, so they end up to one conversion apart, and the idle end counts against more threads; it
// weighs less the more conversions each thread does. Each round also gives the sum of each thread's own rate over the
// time from the common start to the end of its last conversion, which leaves the idle end out but can overstate: a
// thread that ends early is counted as if it had gone on at its pace. Last, each round gives the processor time per
// conversion: where it stays the same with more threads, the threads do not wait for each other, and a shortfall in
// throughput is the machine's (other work, fewer free cores) rather than the library's.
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
  double throughput = 0;  // conversions per second of wall time
  double summedRate = 0;  // the sum of the threads' own rates, each over its own span from the common start
  double cpuPerConversion = 0;
  double processors = 0;  // processor time over wall time: how many of them the threads had
  bool succeeded = true;
};

// What one thread did: its conversions, and when the last of them ended.
struct CThreadWork {
  int conversions = 0;
  double ended = 0;
};

CRound Run(const std::string& document, int threads, int conversions) {
  std::vector<TQuarnelConverter*> converters(threads);
  std::ranges::generate(converters, QuarnelCreateObject);
  std::vector<CThreadWork> work(threads);
  std::atomic<bool> succeeded = true;
  std::atomic<double> cpu = 0;
  std::atomic<int> remaining = threads * conversions;
  std::latch start(threads + 1);
  std::vector<std::jthread> workers;
  for (int index = 0; index < threads; ++index) {
    workers.emplace_back([&, index] {
      start.arrive_and_wait();
      const double began = ThreadSeconds();
      CThreadWork& own = work[index];
      // The threads share out the conversions as a pool would, so that one that the machine happens to slow does
      // not hold the others' finished work back at the end.
      for (; remaining.fetch_sub(1) > 0; ++own.conversions) {
        if (!ConvertInMemory(converters[index], document)) succeeded = false;
      }
      own.ended = WallSeconds();
      cpu += ThreadSeconds() - began;
    });
  }
  start.arrive_and_wait();
  const double began = WallSeconds();
  workers.clear();
  const double wall = WallSeconds() - began;
  std::ranges::for_each(converters, QuarnelDestroyObject);
  const double total = double(threads) * conversions;
  CRound round{.throughput = total / wall, .cpuPerConversion = cpu / total, .processors = cpu / wall};
  round.succeeded = succeeded;
  for (const CThreadWork& each : work) {
    if (each.conversions > 0) round.summedRate += each.conversions / std::max(each.ended - began, 1e-9);
  }
  return round;
}

// The processors that the process may run on, which taskset narrows; the machine's count when that is not known.
int UsableProcessors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return static_cast<int>(std::thread::hardware_concurrency());
  return CPU_COUNT(&allowed);
}

void Print(int threads, const CRound& round) {
  std::printf(
      "  %d thread%s: %.1f conversions/s of wall time (%.1f summed over the threads' own spans), %.1f ms of "
      "processor time each, on %.1f processors%s\n",
      threads, threads == 1 ? "" : "s", round.throughput, round.summedRate, round.cpuPerConversion * 1e3,
      round.processors, round.succeeded ? "" : " (a conversion failed)");
}

double Median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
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
  std::vector<double> ratios, summedRatios;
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
    summedRatios.push_back(many.summedRate / one.summedRate);
    // What the threads would give if each had a processor of its own: only their own costs count.
    std::printf(
        "  throughput ratio %.2f (%.2f summed over the threads' own spans); with a processor for each thread "
        "%.2f\n",
        ratios.back(), summedRatios.back(), options.threads * one.cpuPerConversion / many.cpuPerConversion);
  }
  const double median = Median(ratios);
  const double bar = kBarPerThread * options.threads;
  std::printf(
      "%d threads against 1: median throughput ratio %.2f of %d rounds, conversions over wall time, %s the bar "
      "of %.1f (%.2f summed over the threads' own spans)\n",
      options.threads, median, options.rounds, median >= bar ? "within" : "below", bar, Median(summedRatios));
  QuarnelUnInitialize();
  return succeeded ? 0 : 1;
}
