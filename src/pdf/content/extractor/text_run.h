// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry/quadrilateral.h"

namespace PDF {

class CFont;
struct CGraphicsState;

// A run of text in one font and text state, which can tell where its characters lie.
class CText {
 public:
  static constexpr int kToEnd = -1;

  // Along the direction of writing, in text space.
  struct CGlyphPosition {
    double width = 0;
    double advance = 0;
  };

  // The font may be null.
  explicit CText(CFont* font) : m_font(font) {}

  CFont* GetFont() const { return m_font; }
  bool IsVertical() const { return m_vertical; }
  std::u16string_view GetText() const { return m_characters; }
  // One for each character, for the caller to fill.
  std::span<CGlyphPosition> GetPositions() { return m_positions; }

  void SetLength(size_t length);
  // A null text empties the run; otherwise nothing changes unless the font has an encoding.
  void SetText(std::u16string_view text);
  void Clear() { SetLength(0); }
  // Takes the text matrix and the text parameters.
  void SetTextState(const CGraphicsState& state);

  // The outline of a range of characters, which is cut to the run.
  CQuadrilateral GetQuad(int first = 0, int count = kToEnd) const;
  CRect GetBBox(int first = 0, int count = kToEnd) const { return GetQuad(first, count).bounds; }

  CTransformMatrix outerMatrix;  // Applies after the text matrix.
  CTransformMatrix textMatrix;
  CPoint endPosition;
  double fontSize = 1;
  double horizontalScaling = 1;
  double rise = 0;
  double charSpacing = 0;
  double wordSpacing = 0;
  double leading = 0;

 private:
  struct CExtent {
    double low;
    double high;
  };

  CExtent GetExtentAcross() const;

  CFont* m_font;
  bool m_vertical = false;
  std::u16string m_characters;
  std::vector<CGlyphPosition> m_positions;
};

}  // namespace PDF
