// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <iterator>
#include <map>
#include <utility>

namespace PDF {

// Gives runs of 16-bit keys a value. A run that is assigned later wins wherever it overlaps earlier ones.
template <class Value>
class CIntervalMap {
 public:
  // A run whose first key is above its last is ignored.
  void Assign(uint16_t first, uint16_t last, Value value) {
    if (first > last) return;
    const auto next = MakeRoom(first, last);
    if (next != m_runs.begin()) {
      Run& previous = std::prev(next)->second;
      if (previous.last + 1 == first && previous.value == value) {
        previous.last = last;
        return;
      }
    }
    m_runs.emplace_hint(next, first, Run{last, std::move(value)});
  }

  void Erase(uint16_t first, uint16_t last) { MakeRoom(first, last); }
  void Clear() { m_runs.clear(); }

  const Value* Find(uint16_t key) const {
    const auto next = m_runs.upper_bound(key);
    if (next == m_runs.begin()) return nullptr;
    const Run& run = std::prev(next)->second;
    return key <= run.last ? &run.value : nullptr;
  }

  bool IsEmpty() const { return m_runs.empty(); }

 private:
  struct Run {
    uint16_t last;
    Value value;
  };
  using Runs = std::map<uint16_t, Run>;

  // Frees the keys and returns the run that follows them.
  typename Runs::iterator MakeRoom(uint16_t first, uint16_t last) {
    if (m_runs.empty() || m_runs.rbegin()->second.last < first) return m_runs.end();
    const auto end = last == UINT16_MAX ? m_runs.end() : SplitAt(last + 1);
    return m_runs.erase(SplitAt(first), end);
  }

  // Cuts a run that holds the key so that the key starts a run; returns the first run from the key on.
  typename Runs::iterator SplitAt(uint16_t key) {
    const auto next = m_runs.lower_bound(key);
    if (next == m_runs.begin()) return next;
    Run& run = std::prev(next)->second;
    if (run.last < key) return next;
    const auto tail = m_runs.emplace_hint(next, key, run);
    run.last = key - 1;
    return tail;
  }

  Runs m_runs;
};

}  // namespace PDF
