// SPDX-License-Identifier: Apache-2.0
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "fonts/formats/cff/font_set.h"
#include "fonts/formats/cff/type2_parser.h"

namespace CFF {
namespace {

constexpr int kType2CharStrings = 2;

// For each subroutine INDEX, which of its entries some glyph calls. A large font makes millions of calls, so each is
// marked in a flag of its INDEX rather than looked up in a set of all the entries.
class CCalledSubrs {
 public:
  std::vector<bool>& Of(const CIndex& subrs) {
    std::vector<bool>& called = m_called[&subrs];
    called.resize(subrs.GetCount());
    return called;
  }
  const std::vector<bool>* Find(const CIndex& subrs) const {
    const auto found = m_called.find(&subrs);
    return found == m_called.end() ? nullptr : &found->second;
  }

 private:
  std::unordered_map<const CIndex*, std::vector<bool>> m_called;
};

class CCallCollector final : public CType2Parser {
 public:
  CCallCollector(const CDictionary& font, CCalledSubrs& called)
      : CType2Parser(font), m_called(called), m_global(called.Of(font.GetOwner().GetGlobalSubrs())) {}

  // False if some call may have been missed.
  bool Collect() {
    if (m_font.m_charstringType != kType2CharStrings) return false;
    m_font.m_charStrings.FillEntries();
    for (size_t glyph = 0; glyph < m_font.GetGlyphCount(); ++glyph) {
      m_local = &m_called.Of(m_font.GetFontDictOf(glyph).m_localSubrs);
      if (!ParseGlyph(glyph)) return false;
    }
    return true;
  }

 private:
  void OnCallGSubr(size_t index) override { m_global[index] = true; }
  void OnCallSubr(size_t index) override { (*m_local)[index] = true; }

  CCalledSubrs& m_called;
  std::vector<bool>& m_global;
  std::vector<bool>* m_local = nullptr;
};

// An INDEX of which nothing is called goes whole: one of empty entries at the end of a file is refused by some readers.
void KeepOnly(const CCalledSubrs& calledSubrs, CIndex& subrs) {
  const std::vector<bool>* called = calledSubrs.Find(subrs);
  bool isCalled = false;
  for (size_t index = 0; index < subrs.GetCount(); ++index) {
    if (called && (*called)[index]) {
      isCalled = true;
    } else {
      subrs[index].Clear();
    }
  }
  if (!isCalled) subrs = CIndex();
}

}  // namespace

void CCFF::DropUnusedSubrs() {
  CCalledSubrs called;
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
