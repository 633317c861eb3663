// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/extractor/text_run.h"

#include <algorithm>

#include "fonts/pdf/font.h"
#include "pdf/content/graphics_state.h"
#include "pdf/objects/conversions.h"

namespace PDF {

// Holds the characters of a run and a position for each, two lists that are resized together. The
// caller fills in the positions, and GetQuad() adds them up along the line and maps the result
// through the rise, the text matrix and the outer matrix, in that order.
void CText::SetLength(size_t length) {
  m_characters.resize(length);
  m_positions.resize(length);
}

void CText::SetText(std::u16string_view text) {
  // A null view is not the same as an empty one: it clears the run even without a font.
  if (!text.data()) return Clear();
  const CEncoding* encoding = m_font ? m_font->GetEncoding() : nullptr;
  if (!encoding) return;
  m_vertical = encoding->IsVertical();
  m_characters = text;
  m_positions.resize(text.size());
}

void CText::SetTextState(const CGraphicsState& state) {
  textMatrix = state.textMatrix;
  fontSize = state.fontSize;
  horizontalScaling = state.horizontalScaling;
  rise = state.textRise;
  charSpacing = state.charSpacing;
  wordSpacing = state.wordSpacing;
  leading = state.leading;
}

CText::CExtent CText::GetExtentAcross() const {
  // Other fonts get a fixed extent: at size 12 it runs from -3 to 12, or from -4.8 to 4.8 in
  // vertical writing.
  if (!m_font || m_font->GetFontProgramFormat() != FontFormat::Type3) {
    constexpr double kDescent = 0.25;
    constexpr double kHalfWidth = 0.4;
    return m_vertical ? CExtent{-kHalfWidth * fontSize, kHalfWidth * fontSize}
                      : CExtent{-kDescent * fontSize, fontSize};
  }
  const CRect box = m_font->GetFontBBox().value_or(ReadRect((*m_font)["FontBBox"]));
  const CTransformMatrix matrix = m_font->GetFontMatrix();
  const double scale = fontSize * (m_vertical ? matrix.a : matrix.d);
  return m_vertical ? CExtent{box.x1 * scale, box.x2 * scale} : CExtent{box.y1 * scale, box.y2 * scale};
}

CQuadrilateral CText::GetQuad(int first, int count) const {
  const size_t begin = std::min<size_t>(std::max(first, 0), m_positions.size());
  const size_t end = count < 0 ? m_positions.size() : std::min(begin + count, m_positions.size());
  double start = 0;
  double stop = 0;
  for (size_t i = 0; i < end; ++i) {
    if (i < begin) start += m_positions[i].advance;
    // The last character counts with its width, the ones before it with their advance. With
    // advance 6 and width 5 throughout, GetQuad(1, 1) gives start 6 and stop 6 + 5 = 11.
    stop += i + 1 < end ? m_positions[i].advance : m_positions[i].width;
  }

  const auto [low, high] = GetExtentAcross();
  const CTransformMatrix placement = CTransformMatrix(1, 0, 0, 1, 0, rise) * textMatrix * outerMatrix;
  const auto corner = [&](double along, double across) {
    return placement.Map(m_vertical ? CPoint(across, along) : CPoint(along, across));
  };
  return {corner(start, low), corner(stop, low), corner(stop, high), corner(start, high)};
}

}  // namespace PDF
