// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <csignal>

namespace Platform {

// Holds back, on the calling thread and for one write, the signals that a write raises where it fails: SIGPIPE for a
// pipe without a reader and SIGXFSZ beyond the process's limit on file sizes. Either would end the host; held, the
// write fails with EPIPE or EFBIG, which reaches the caller as a failed write. When it goes, a signal that the write
// raised is taken back, unless the caller held that signal already, and errno stays as the write left it.
class CWriteSignalsHeld {
 public:
  CWriteSignalsHeld();
  ~CWriteSignalsHeld();
  CWriteSignalsHeld(const CWriteSignalsHeld&) = delete;
  CWriteSignalsHeld& operator=(const CWriteSignalsHeld&) = delete;

 private:
  sigset_t m_previous;
};

}  // namespace Platform
