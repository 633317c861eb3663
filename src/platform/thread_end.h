// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <pthread.h>

namespace Platform {

// Makes a call for a thread when that thread ends, to free what the thread keeps. A thread_local object with a
// destructor has the C library ask the heap for memory on its first use in each thread, and the C library ends the
// process where it gets none; the system's thread-specific slots report that they could not be had instead. One object
// serves every thread. Its destruction, as the library unloads, makes the call for the thread that unloads it and gives
// the slot back: the call is then no longer made for the threads that still run, since it would run code that is gone,
// and what they keep stays theirs.
class CThreadEndCall {
 public:
  explicit CThreadEndCall(void (*call)(void* value)) noexcept;
  ~CThreadEndCall();
  CThreadEndCall(const CThreadEndCall&) = delete;
  CThreadEndCall& operator=(const CThreadEndCall&) = delete;

  // Has the call made with `value`, which must not be null, when the calling thread ends. False where the system could
  // not arrange it, for want of memory or of slots; the call is then not made.
  bool Arrange(void* value) noexcept;

 private:
  void (*m_call)(void* value);
  pthread_key_t m_key{};
  bool m_hasKey = false;
};

}  // namespace Platform
