// SPDX-License-Identifier: Apache-2.0
#include <cstddef>
#include <unordered_set>

#include "fonts/formats/cff/font_set.h"
#include "fonts/formats/cff/type2_parser.h"

namespace CFF {
namespace {

constexpr int kType2CharStrings = 2;

using TSubrSet = std::unordered_set<const CData*>;

class CCallCollector final : public CType2Parser {
 public:
  CCallCollector(const CDictionary& font, TSubrSet& called) : CType2Parser(font), m_called(called) {}

  // False if some call may have been missed.
  bool Collect() {
    if (m_font.m_charstringType != kType2CharStrings) return false;
    for (m_glyph = 0; m_glyph < m_font.GetGlyphCount(); ++m_glyph) {
      if (!ParseGlyph(m_glyph)) return false;
    }
    return true;
  }

 private:
  void OnCallGSubr(size_t index) override { m_called.insert(&m_font.GetOwner().GetGlobalSubrs()[index]); }
  void OnCallSubr(size_t index) override { m_called.insert(&m_font.GetFontDictOf(m_glyph).m_localSubrs[index]); }

  TSubrSet& m_called;
  size_t m_glyph = 0;
};

// An INDEX of which nothing is called goes whole: one of empty entries at the end of a file is refused by some readers.
void KeepOnly(const TSubrSet& called, CIndex& subrs) {
  bool isCalled = false;
  for (size_t index = 0; index < subrs.GetCount(); ++index) {
    if (called.contains(&subrs[index])) {
      isCalled = true;
    } else {
      subrs[index].Clear();
    }
  }
  if (!isCalled) subrs = CIndex();
}

}  // namespace

void CCFF::DropUnusedSubrs() {
  TSubrSet called;
  for (const CDictionary& font : m_fonts) {
    if (!CCallCollector(font, called).Collect()) return;
  }
  KeepOnly(called, m_globalSubrs);
  for (CDictionary& font : m_fonts) {
    KeepOnly(called, font.m_localSubrs);
    for (CDictionary& fontDict : font.m_fdArray) KeepOnly(called, fontDict.m_localSubrs);
  }
}

}  // namespace CFF
