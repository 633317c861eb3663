// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <vector>

#include "fonts/formats/truetype/ttf.h"

namespace TTF {

// The part of CTTF::Check that concerns loca and glyf. It notes where each glyph really lies, raises the limits in maxp
// and head to what the glyphs need, and rebuilds both tables if anything was amiss.
class CGlyphChecker {
 public:
  explicit CGlyphChecker(CTTF& font) : m_font(font), m_glyphs(font.maxp.numGlyphs) {}

  bool Run(GlyphCheck glyphCheck);

 private:
  enum class State { Counted, Pending, InProgress };

  struct CEntry {
    uint32_t offset = 0;
    uint32_t length = 0;
    State state = State::Counted;
    // For a composite glyph: the sums over its components, and the levels of components beneath it.
    uint16_t points = 0;
    uint16_t contours = 0;
    uint16_t depth = 0;
    std::vector<uint16_t> components = {};
  };

  void LocateGlyphs();
  // Reads at once, from a table read lazily, the bytes where LocateGlyph takes the contour count of each glyph.
  void FillContourCounts();
  void LocateGlyph(CEntry& entry, size_t glyph, uint32_t next);
  void MeasureUnorderedGlyphs();
  int16_t GetContourCount(const CEntry& entry);

  bool DecodeGlyphs();
  // Reads each glyph into the table's one glyph, whose lists keep their room from one to the next.
  bool DecodeEachGlyph();
  void Record(CEntry& entry, const CGlyph& decoded);
  void MakeEmpty(CEntry& entry);

  bool CheckComposites();
  bool CheckComposite(CEntry& entry, int depth);

  void RaiseLimit(uint16_t& limit, size_t needed, const char* message);
  void CorrectFontBox();
  bool Recover();

  CTTF& m_font;
  std::vector<CEntry> m_glyphs;
  CBox m_box;
  bool m_clean = true;
};

}  // namespace TTF
