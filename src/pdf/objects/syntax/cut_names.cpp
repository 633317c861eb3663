// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/syntax/cut_names.h"

#include <cstdio>

namespace PDF {
namespace {

// Eight hexadecimal digits of a count, as no file holds 2^32 names that begin alike.
constexpr size_t kSuffixLength = 8;
// A UTF-8 character has at most three continuation bytes.
constexpr size_t kMaxContinuationBytes = 3;

constexpr bool IsContinuationByte(char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

const std::string& CCutNames::Cut(std::string_view name, size_t limit) {
  const std::string key(name);
  if (const auto found = m_cuts.find(key); found != m_cuts.end()) return found->second;
  std::string cut(name.substr(0, limit));
  if (m_names.contains(cut)) cut = MakeDistinct(name, limit);
  m_names.emplace(cut, key);
  return m_cuts.emplace(key, std::move(cut)).first->second;
}

const std::string* CCutNames::FindUncut(std::string_view cut) const {
  const auto found = m_names.find(std::string(cut));
  return found == m_names.end() ? nullptr : &found->second;
}

// The beginning of the name, kept whole to its last UTF-8 character, and a count that no other cut holds.
std::string CCutNames::MakeDistinct(std::string_view name, size_t limit) const {
  size_t length = limit > kSuffixLength ? limit - kSuffixLength : 0;
  const size_t floor = length > kMaxContinuationBytes ? length - kMaxContinuationBytes : 0;
  while (length > floor && IsContinuationByte(name[length])) --length;
  std::string cut;
  for (size_t count = m_names.size();; ++count) {
    char suffix[kSuffixLength + 1];
    std::snprintf(suffix, sizeof suffix, "%08zx", count);
    cut = std::string(name.substr(0, length)) + suffix;
    if (!m_names.contains(cut)) return cut;
  }
}

}  // namespace PDF
