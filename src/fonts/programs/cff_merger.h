// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fonts/formats/cff/dictionary.h"
#include "fonts/programs/font_program.h"

namespace PDF {

// Works out how the glyphs of one subset of a CFF font fit into another subset. Nothing changes before Apply.
class CFontMergerCFF {
 public:
  // `uses` are FontUse bits.
  CFontMergerCFF(const CFF::CDictionary& font, const CFF::CDictionary& other, uint32_t uses);

  MergeResult GetResult() const { return m_result; }
  // One entry for each glyph of the merged font.
  std::span<const MergedGlyph> GetGlyphMap() const { return m_glyphs; }
  // `font` is the one that the constructor was given.
  void Apply(CFF::CDictionary& font) const;

 private:
  enum class FontDictState { Unknown, Equal, TakeOthers };

  MergeResult Plan();
  // All of these give false when the fonts cannot be merged.
  bool CompareSharedData() const;
  bool MatchByIndex();
  bool MatchByName();
  bool MatchPair(size_t ours, size_t theirs);
  bool MatchCodes(size_t ours, size_t theirs);
  bool Take(size_t slot, size_t theirs);
  bool CompareFontDict(size_t index);

  const CFF::CDictionary& m_font;
  const CFF::CDictionary& m_other;
  const uint32_t m_uses;

  std::vector<MergedGlyph> m_glyphs;
  std::vector<bool> m_taken;  // By glyph of the other font.
  std::vector<FontDictState> m_fontDicts;
  bool m_matched = false;
  bool m_adds = false;
  MergeResult m_result;
};

}  // namespace PDF
