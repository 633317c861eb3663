// SPDX-License-Identifier: Apache-2.0
#include "platform/signals_held.h"

#include <pthread.h>

#include <initializer_list>

namespace Platform {

// Adds four signals to the thread's blocked ones and keeps the earlier mask, which the destructor
// restores whole, so it must run on the same thread.
CSignalsHeld::CSignalsHeld() {
  sigset_t interrupting;
  sigemptyset(&interrupting);
  for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&interrupting, number);
  pthread_sigmask(SIG_BLOCK, &interrupting, &m_previous);
}

CSignalsHeld::~CSignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

}  // namespace Platform
