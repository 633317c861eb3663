// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <csignal>

namespace Platform {

// Holds back, on the calling thread, the signals that interrupt a process from outside, and lets them through when it
// goes. Others stay as the caller has them: a fault while they were held would end the process past the caller's own
// handler, and a caller whose threads answer a signal of its own would wait for this one.
class CSignalsHeld {
 public:
  CSignalsHeld();
  ~CSignalsHeld();
  CSignalsHeld(const CSignalsHeld&) = delete;
  CSignalsHeld& operator=(const CSignalsHeld&) = delete;

 private:
  sigset_t m_previous;
};

}  // namespace Platform
