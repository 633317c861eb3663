// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace PDF {

// The offsets just behind each "%%EOF" of a file, with a count of each, so that a file of many thousand incremental
// updates learns in constant time whether a revision ends where one was read before.
class CRevisionEnds {
 public:
  int GetSize() const { return static_cast<int>(m_ends.size()); }
  int64_t operator[](int index) const { return m_ends[index]; }
  bool Contains(int64_t end) const { return m_counted.contains(end); }

  void Add(int64_t end) {
    m_ends.push_back(end);
    m_counted.insert(end);
  }
  void Set(int index, int64_t end) {
    Forget(m_ends[index]);
    m_ends[index] = end;
    m_counted.insert(end);
  }
  void Erase(int index) {
    Forget(m_ends[index]);
    m_ends.erase(m_ends.begin() + index);
  }
  void Reverse() { std::reverse(m_ends.begin(), m_ends.end()); }
  void Clear() {
    m_ends.clear();
    m_counted.clear();
  }

 private:
  void Forget(int64_t end) { m_counted.erase(m_counted.find(end)); }

  std::vector<int64_t> m_ends;
  std::unordered_multiset<int64_t> m_counted;
};

}  // namespace PDF
