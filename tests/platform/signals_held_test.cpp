// SPDX-License-Identifier: Apache-2.0
#include "platform/signals_held.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>

namespace Platform {
namespace {

volatile sig_atomic_t received[NSIG];

void Count(int number) { received[number] = received[number] + 1; }

// Counts the signals that reach the thread while it lives, and puts the process's handlers back afterwards.
class CSignalCounter {
 public:
  explicit CSignalCounter(std::initializer_list<int> numbers) {
    struct sigaction counting = {};
    counting.sa_handler = Count;
    sigemptyset(&counting.sa_mask);
    for (const int number : numbers) {
      received[number] = 0;
      sigaction(number, &counting, &m_earlier[number]);
    }
  }
  ~CSignalCounter() {
    for (auto& [number, earlier] : m_earlier) sigaction(number, &earlier, nullptr);
  }
  CSignalCounter(const CSignalCounter&) = delete;
  CSignalCounter& operator=(const CSignalCounter&) = delete;

 private:
  std::map<int, struct sigaction> m_earlier;
};

// What interrupts the process from outside waits until the output has taken its place; a fault, or a signal that the
// caller's threads use, reaches the caller's handler at once.
TEST(SignalsHeld, HoldBackOnlyWhatInterruptsTheProcess) {
  constexpr int kInterrupting[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  constexpr int kPassing[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGUSR1, SIGALRM};
  const CSignalCounter counter{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGUSR1, SIGALRM};
  {
    const CSignalsHeld held;
    for (const int number : kPassing) {
      raise(number);
      EXPECT_EQ(received[number], 1) << number;
    }
    for (const int number : kInterrupting) {
      raise(number);
      EXPECT_EQ(received[number], 0) << number;
    }
  }
  for (const int number : kInterrupting) EXPECT_EQ(received[number], 1) << number;
}

}  // namespace
}  // namespace Platform
