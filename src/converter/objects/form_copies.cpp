// SPDX-License-Identifier: Apache-2.0
#include "converter/objects/form_copies.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace PDF {
namespace {

// Finds the earliest copy of a form that fits a place, by its kind and graphics state. Each search
// first indexes the copies added since the last one, then looks up, for each recorded set of
// parts, the style that the state has in those parts. A hash only yields candidates, which are
// then compared in full.
void Mix(size_t& seed, size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

// Styles that are equal have equal hashes: each part is hashed as the comparison of styles compares it.
size_t HashStyle(int placeKind, const CInheritedStyle& style) {
  size_t seed = std::hash<int>()(placeKind);
  Mix(seed, static_cast<size_t>(style.parts));
  for (const double value :
       {style.lineWidth, style.fontSize, style.leading, style.charSpacing, style.wordSpacing, style.horizontalScaling,
        style.textRise, style.scale.a, style.scale.b, style.scale.c, style.scale.d}) {
    Mix(seed, std::hash<double>()(value));
  }
  for (const double value : style.strokeColor.GetComponents()) Mix(seed, std::hash<double>()(value));
  Mix(seed, std::hash<int>()(style.textRenderingMode));
  Mix(seed, std::hash<const void*>()(style.font));
  Mix(seed, std::hash<const void*>()(style.strokeSpace));
  return seed;
}

const CInheritedStyle& StyleOf(int number, const std::unordered_map<int, CInheritedStyle>& styles) {
  // Static, since a reference to it is returned. A copy without an entry counts as one that took
  // over nothing.
  static const CInheritedStyle kNoneTaken;
  const auto taken = styles.find(number);
  return taken == styles.end() ? kNoneTaken : taken->second;
}

}  // namespace

void CFormCopies::IndexNewCopies(const std::unordered_map<int, CInheritedStyle>& styles) {
  // Each copy is hashed once, so its style has to be settled before the search that indexes it.
  for (; m_indexed < m_copies.size(); ++m_indexed) {
    const CCopy& copy = m_copies[m_indexed];
    const CInheritedStyle& style = StyleOf(copy.number, styles);
    m_byStyle.emplace(HashStyle(copy.placeKind, style), m_indexed);
    if (std::ranges::count(m_partSets, style.parts) == 0) m_partSets.push_back(style.parts);
    // Keeps the entry already there, hence the lowest index of each kind.
    m_firstOfKind.try_emplace(copy.placeKind, m_indexed);
  }
}

int CFormCopies::Find(int placeKind, const CGraphicsState* state,
                      const std::unordered_map<int, CInheritedStyle>& styles) {
  IndexNewCopies(styles);
  if (!state) {
    const auto first = m_firstOfKind.find(placeKind);
    return first == m_firstOfKind.end() ? 0 : m_copies[first->second].number;
  }
  size_t found = std::numeric_limits<size_t>::max();
  // The sets come in the order they were first seen, not that of the copies. If copies 0 and 2
  // took over set P and copy 1 set Q, and only 1 and 2 fit, P yields 2 first, then Q yields 1; the
  // minimum settles on 1.
  for (const TInheritedStyle parts : m_partSets) {
    const CInheritedStyle style = CInheritedStyle::Of(*state, parts);
    for (auto [candidate, end] = m_byStyle.equal_range(HashStyle(placeKind, style)); candidate != end; ++candidate) {
      const CCopy& copy = m_copies[candidate->second];
      // Different styles or kinds may share a hash.
      if (copy.placeKind == placeKind && StyleOf(copy.number, styles) == style) {
        found = std::min(found, candidate->second);
      }
    }
  }
  return found == std::numeric_limits<size_t>::max() ? 0 : m_copies[found].number;
}

}  // namespace PDF
