// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace ZEB {

// Runs a work once for all threads, as std::call_once does: one that throws leaves with its exception and is run again
// by the next call. Its exception leaves through this library's frames alone; std::call_once unwinds through the C
// library's, whose unwinder is loaded as the first exception passes it, and where memory has run out, that ends the
// process in place of the exception.
class COnce {
 public:
  template <class Work>
  void Call(Work&& work) {
    if (m_done.load(std::memory_order_acquire)) return;
    const std::scoped_lock lock(m_running);
    if (m_done.load(std::memory_order_relaxed)) return;
    std::forward<Work>(work)();
    m_done.store(true, std::memory_order_release);
  }

 private:
  std::atomic<bool> m_done = false;
  std::mutex m_running;
};

// A lock that its holder may enter again.
class CCriticalSection {
 public:
  void Enter() { m_mutex.lock(); }
  void Leave() { m_mutex.unlock(); }

 private:
  std::recursive_mutex m_mutex;
};

// Holds a critical section, if there is one, for a scope.
class [[nodiscard]] CMonitor {
 public:
  explicit CMonitor(CCriticalSection& section) : CMonitor(&section) {}
  explicit CMonitor(CCriticalSection* section) : m_section(section) {
    if (m_section) m_section->Enter();
  }
  ~CMonitor() {
    if (m_section) m_section->Leave();
  }
  CMonitor(const CMonitor&) = delete;
  CMonitor& operator=(const CMonitor&) = delete;

 private:
  CCriticalSection* m_section;
};

// A signal between threads, not set at first.
class CEvent {
 public:
  // An automatic event is reset by the one wait that it ends.
  enum class TReset { Automatic, Manual };
  static constexpr uint32_t kForever = UINT32_MAX;

  explicit CEvent(TReset reset) : m_reset(reset) {}

  void Set();
  void Reset();
  // Whether the event was set within the time.
  bool Wait(uint32_t milliseconds = kForever);

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  const TReset m_reset;
  bool m_isSet = false;
};

// Lets many users work side by side, or one alone. Held through CSharedUse and CExclusiveUse; a thread with a shared
// use must not ask for the exclusive one.
class CUsageCounter {
 public:
  void Enter();
  void Leave();

  // Keeps new users out and, if more than maxUsers are at work, waits until all have left. LeaveExclusive ends that.
  void WaitIdle(uint32_t maxUsers = 0);
  void LeaveExclusive() { m_entryLock.Leave(); }

 private:
  CCriticalSection m_entryLock;
  std::mutex m_countLock;
  std::condition_variable m_idle;
  uint32_t m_users = 0;
};

class [[nodiscard]] CSharedUse {
 public:
  explicit CSharedUse(CUsageCounter& counter) : m_counter(counter) { m_counter.Enter(); }
  ~CSharedUse() { m_counter.Leave(); }
  CSharedUse(const CSharedUse&) = delete;
  CSharedUse& operator=(const CSharedUse&) = delete;

 private:
  CUsageCounter& m_counter;
};

class [[nodiscard]] CExclusiveUse {
 public:
  explicit CExclusiveUse(CUsageCounter& counter) : m_counter(counter) { m_counter.WaitIdle(); }
  ~CExclusiveUse() { m_counter.LeaveExclusive(); }
  CExclusiveUse(const CExclusiveUse&) = delete;
  CExclusiveUse& operator=(const CExclusiveUse&) = delete;

 private:
  CUsageCounter& m_counter;
};

// Results that depend on their key alone, kept for all threads of the process, so that what was worked out once is
// not worked out again. It forgets everything when it is full: keys that never come again cannot fill it for good.
template <class Value>
class CSharedMemo {
 public:
  explicit CSharedMemo(size_t capacity) : m_capacity(capacity) {}

  std::optional<Value> Find(const std::string& key) const {
    const std::scoped_lock lock(m_mutex);
    const auto found = m_values.find(key);
    return found == m_values.end() ? std::nullopt : std::optional<Value>(found->second);
  }

  void Add(const std::string& key, Value value) {
    const std::scoped_lock lock(m_mutex);
    if (m_values.size() >= m_capacity) m_values.clear();
    m_values.insert_or_assign(key, std::move(value));
  }

 private:
  const size_t m_capacity;
  mutable std::mutex m_mutex;
  std::unordered_map<std::string, Value> m_values;
};

}  // namespace ZEB
