// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace Platform {

// Holds back, on the calling thread and for one write, the signals that a write raises where it fails: SIGPIPE for a
// pipe without a reader and SIGXFSZ beyond the process's limit on file sizes. Either would end the host; held, the
// write fails with EPIPE or EFBIG, which reaches the caller as a failed write. When it goes, a signal that the write
// raised is taken back, unless the caller held that signal already, and errno stays as the write left it. Defined here
// in full, since the COM registry, which links nothing else of this folder, writes its file under it too.
class CWriteSignalsHeld {
 public:
  CWriteSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int number : kWriteSignals) sigaddset(&held, number);
    pthread_sigmask(SIG_BLOCK, &held, &m_previous);
  }

  ~CWriteSignalsHeld() {
    const int error = errno;
    sigset_t pending;
    if (sigpending(&pending) == 0) {
      for (const int number : kWriteSignals) {
        if (!sigismember(&pending, number) || sigismember(&m_previous, number)) continue;
        sigset_t raised;
        sigemptyset(&raised);
        sigaddset(&raised, number);
        constexpr timespec kAtOnce{};
        sigtimedwait(&raised, nullptr, &kAtOnce);
      }
    }
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    errno = error;
  }

  CWriteSignalsHeld(const CWriteSignalsHeld&) = delete;
  CWriteSignalsHeld& operator=(const CWriteSignalsHeld&) = delete;

 private:
  static constexpr int kWriteSignals[] = {SIGPIPE, SIGXFSZ};

  sigset_t m_previous;
};

}  // namespace Platform
