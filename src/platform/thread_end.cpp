// SPDX-License-Identifier: Apache-2.0
#include "platform/thread_end.h"

namespace Platform {

CThreadEndCall::CThreadEndCall(void (*call)(void* value)) noexcept : m_hasKey(pthread_key_create(&m_key, call) == 0) {}

bool CThreadEndCall::Arrange(void* value) noexcept { return m_hasKey && pthread_setspecific(m_key, value) == 0; }

}  // namespace Platform
