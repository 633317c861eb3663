// SPDX-License-Identifier: Apache-2.0
#include "platform/write_signals_held.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>
#include <initializer_list>

namespace Platform {
namespace {

// Blocks these signals on construction, keeping the old mask in m_previous, and on destruction
// consumes what the write left pending before restoring that mask.
constexpr int kWriteSignals[] = {SIGPIPE, SIGXFSZ};

}  // namespace

CWriteSignalsHeld::CWriteSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int number : kWriteSignals) sigaddset(&held, number);
  pthread_sigmask(SIG_BLOCK, &held, &m_previous);
}

CWriteSignalsHeld::~CWriteSignalsHeld() {
  const int error = errno;
  sigset_t pending;
  if (sigpending(&pending) == 0) {
    for (const int number : kWriteSignals) {
      if (!sigismember(&pending, number) || sigismember(&m_previous, number)) continue;
      sigset_t raised;
      sigemptyset(&raised);
      sigaddset(&raised, number);
      constexpr timespec kAtOnce{};
      // With a zero timeout this returns at once even when the signal is no longer pending.
      sigtimedwait(&raised, nullptr, &kAtOnce);
    }
  }
  // Must follow the loop, as unblocking delivers a signal that is still pending.
  pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
  errno = error;
}

}  // namespace Platform
