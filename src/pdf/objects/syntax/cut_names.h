// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace PDF {

// The names of one file that were cut to the length PDF/A allows as they were read (ISO 19005-1, 6.1.12; ISO 19005-2,
// 6.1.13). Every reading of a name gives the same cut. Two names that begin alike would be cut to one, so that a
// dictionary kept one of their values and a link or a font resource named the other's: the first keeps its plain cut,
// and each other gets one of its own.
class CCutNames {
 public:
  // The name of at most `limit` bytes that stands for `name`. With `keepsCharacters`, a name in UTF-8 is cut between
  // two of its characters, as a target that wants names in UTF-8 would otherwise read the whole name as other text.
  const std::string& Cut(std::string_view name, size_t limit, bool keepsCharacters);
  // The same, where the caller has cut the name to `cut` by a rule of its own.
  const std::string& Cut(std::string_view name, std::string_view cut, size_t limit);
  // A name that is no longer than the limit but as long as a cut may be: it stays as it is, and no later cut takes it,
  // unless an earlier cut took it already, when it gets one of its own as a later cut would.
  const std::string& Keep(std::string_view name, size_t limit);
  // Whether a name of `length` bytes, no longer than `limit`, is as long as a cut between two UTF-8 characters may be.
  static bool MayBeACut(size_t length, size_t limit) {
    return length <= limit && limit - length < kLongestUtf8Character;
  }
  // The name that was cut to `cut`; null if none was.
  const std::string* FindUncut(std::string_view cut) const;

 private:
  // The bytes of the longest UTF-8 character.
  static constexpr size_t kLongestUtf8Character = 4;

  std::string MakeDistinct(std::string_view name, size_t limit) const;
  bool IsTaken(const std::string& name) const { return m_names.contains(name) || m_kept.contains(name); }

  std::unordered_map<std::string, std::string> m_cuts;   // By the name as the file has it.
  std::unordered_map<std::string, std::string> m_names;  // By the cut.
  std::unordered_set<std::string> m_kept;                // The names as long as a cut that stayed as they are.
};

}  // namespace PDF
