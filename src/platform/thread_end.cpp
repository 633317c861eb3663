// SPDX-License-Identifier: Apache-2.0
#include "platform/thread_end.h"

#include <utility>

namespace Platform {

CThreadEndCall::CThreadEndCall(void (*call)(void* value)) noexcept
    : m_call(call), m_hasKey(pthread_key_create(&m_key, call) == 0) {}

CThreadEndCall::~CThreadEndCall() {
  if (!std::exchange(m_hasKey, false)) return;
  // The thread that unloads the library, or ends the process, has its call made now, as no slot is left to make it
  // when that thread ends.
  if (void* value = pthread_getspecific(m_key)) {
    pthread_setspecific(m_key, nullptr);
    m_call(value);
  }
  pthread_key_delete(m_key);
}

bool CThreadEndCall::Arrange(void* value) noexcept { return m_hasKey && pthread_setspecific(m_key, value) == 0; }

}  // namespace Platform
