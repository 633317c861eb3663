// SPDX-License-Identifier: Apache-2.0
#include "platform/thread_end.h"

#include <utility>

namespace Platform {

CThreadEndCall::CThreadEndCall(void (*call)(void* value)) noexcept : m_hasKey(pthread_key_create(&m_key, call) == 0) {}

CThreadEndCall::~CThreadEndCall() {
  if (std::exchange(m_hasKey, false)) pthread_key_delete(m_key);
}

bool CThreadEndCall::Arrange(void* value) noexcept { return m_hasKey && pthread_setspecific(m_key, value) == 0; }

}  // namespace Platform
