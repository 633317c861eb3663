// SPDX-License-Identifier: Apache-2.0
#include "base/synchronization.h"

#include <chrono>

namespace ZEB {

// Each wait here tests its state under the mutex that guards it, so a wakeup without cause ends
// none of them and a Set before the Wait is not lost.
void CEvent::Set() {
  const std::lock_guard locked(m_mutex);
  m_isSet = true;
  m_changed.notify_all();
}

void CEvent::Reset() {
  const std::lock_guard locked(m_mutex);
  m_isSet = false;
}

bool CEvent::Wait(uint32_t milliseconds) {
  std::unique_lock locked(m_mutex);
  const auto isSet = [this] { return m_isSet; };
  if (milliseconds == kForever) {
    m_changed.wait(locked, isSet);
  } else if (!m_changed.wait_for(locked, std::chrono::milliseconds(milliseconds), isSet)) {
    return false;
  }
  // Done before the mutex is let go, so one Set lets a single waiter through.
  if (m_reset == TReset::Automatic) m_isSet = false;
  return true;
}

void CUsageCounter::Enter() {
  const CMonitor entry(m_entryLock);
  const std::lock_guard locked(m_countLock);
  ++m_users;
}

// Without the entry lock, which an exclusive user holds while it waits for this.
void CUsageCounter::Leave() {
  const std::lock_guard locked(m_countLock);
  if (--m_users == 0) m_idle.notify_all();
}

void CUsageCounter::WaitIdle(uint32_t maxUsers) {
  m_entryLock.Enter();
  std::unique_lock locked(m_countLock);
  // Leave signals only at zero: with a limit of 2, two users pass at once, but three are waited
  // down to none.
  if (m_users > maxUsers) m_idle.wait(locked, [this] { return m_users == 0; });
}

}  // namespace ZEB
