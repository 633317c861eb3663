// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/syntax/cut_names.h"

#include <cstdio>

#include "base/unicode.h"

namespace PDF {
namespace {

// Eight hexadecimal digits of a count, as no file holds 2^32 names that begin alike.
constexpr size_t kSuffixLength = 8;

}  // namespace

const std::string& CCutNames::Cut(std::string_view name, size_t limit, bool keepsCharacters) {
  const bool isUtf8 = keepsCharacters && ZEB::IsWellFormedUtf8(name);
  return Cut(name, name.substr(0, isUtf8 ? ZEB::CutBeforeUtf8Character(name, limit) : limit), limit);
}

const std::string& CCutNames::Cut(std::string_view name, std::string_view plainCut, size_t limit) {
  const std::string key(name);
  if (const auto found = m_cuts.find(key); found != m_cuts.end()) return found->second;
  std::string cut(plainCut);
  if (IsTaken(cut)) cut = MakeDistinct(name, limit);
  m_names.emplace(cut, key);
  return m_cuts.emplace(key, std::move(cut)).first->second;
}

const std::string& CCutNames::Keep(std::string_view name, size_t limit) {
  const std::string key(name);
  if (const auto found = m_cuts.find(key); found != m_cuts.end()) return found->second;
  if (m_names.contains(key)) return Cut(name, name, limit);
  return *m_kept.insert(key).first;
}

const std::string* CCutNames::FindUncut(std::string_view cut) const {
  const auto found = m_names.find(std::string(cut));
  return found == m_names.end() ? nullptr : &found->second;
}

// The beginning of the name, kept whole to its last UTF-8 character, and a count that no other cut holds.
std::string CCutNames::MakeDistinct(std::string_view name, size_t limit) const {
  const size_t length = ZEB::CutBeforeUtf8Character(name, limit > kSuffixLength ? limit - kSuffixLength : 0);
  std::string cut;
  for (size_t count = m_names.size();; ++count) {
    char suffix[kSuffixLength + 1];
    std::snprintf(suffix, sizeof suffix, "%08zx", count);
    cut = std::string(name.substr(0, length)) + suffix;
    if (!IsTaken(cut)) return cut;
  }
}

}  // namespace PDF
