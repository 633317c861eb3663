// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "converter/objects/inherited_style.h"

namespace PDF {

// The copies of one form, each with the kind of the place that drew it first. A copy fits a place of its kind where
// that place has the style that the copy took over (`styles`, by the number of the copy); outside of content a copy is
// only referred to, and the first of its kind will do.
// A page may draw a form at thousands of places that differ, so the copy for a place is found by a hash of its style,
// not by a walk through the copies.
class CFormCopies {
 public:
  bool IsEmpty() const { return m_copies.empty(); }
  void Add(int placeKind, int number) { m_copies.push_back({placeKind, number}); }

  // The number of the first copy made that fits a place of `placeKind` in `state` (none outside content), or 0.
  int Find(int placeKind, const CGraphicsState* state, const std::unordered_map<int, CInheritedStyle>& styles);

 private:
  struct CCopy {
    int placeKind = 0;
    int number = 0;
  };

  // Takes into the index the copies made since, whose styles are known once their content is copied.
  void IndexNewCopies(const std::unordered_map<int, CInheritedStyle>& styles);

  std::vector<CCopy> m_copies;
  size_t m_indexed = 0;
  // The sets of parts that the copies took over, each once.
  std::vector<TInheritedStyle> m_partSets;
  // By a hash of the kind of place and the style taken over: the index of the copy.
  std::unordered_multimap<size_t, size_t> m_byStyle;
  std::unordered_map<int, size_t> m_firstOfKind;
};

}  // namespace PDF
