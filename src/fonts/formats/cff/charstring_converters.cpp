// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/cff/charstring_converters.h"

#include <cmath>

namespace CFF {

std::optional<CData> CType1ToType2Converter::Convert(size_t glyph) {
  m_builder = CType2Builder(m_target);
  Parse(m_font.GetGlyphs()[glyph].charString);
  return m_builder.Finish();
}

// Type 1 flex goes to a reference point first and Type 2 has none, so the first two vectors become
// one. The depth is the distance from that point to the joint of the curves: (-40, 0), (20, 5) and
// (20, 0) add up to (0, 5), a depth of 5.
void CType1ToType2Converter::OnFlex(const Flex& flex) {
  const Point referenceToJoint = flex[1] + flex[2] + flex[3];
  m_builder.Flex(m_current, {flex[0] + flex[1], flex[2], flex[3], flex[4], flex[5], flex[6]},
                 std::hypot(referenceToJoint.x, referenceToJoint.y));
}

std::optional<CData> CType2Rewriter::Rewrite(size_t glyph) {
  if (glyph >= m_font.GetGlyphCount()) return std::nullopt;
  m_builder.emplace(m_font.GetFontDictOf(glyph));
  if (!ParseGlyph(glyph)) return std::nullopt;
  // Set after the parse, which is what finds the width.
  m_builder->SetWidth(GetWidth());
  return m_builder->Finish();
}

std::optional<PFB::CharString> CType2ToType1Converter::Convert(size_t glyph) {
  m_output = CCharStringGenerator(CCharStringGenerator::Mode::Type1);
  m_isAccented = false;
  // A Type 1 charstring states its width before the outline, so a separate pass measures it first.
  m_output.Put({0, CType2WidthParser(m_font).MeasureAdvance(glyph)}, Op::Hsbw);
  ParseGlyph(glyph);
  // In Type 1, seac itself ends the charstring.
  if (!m_isAccented) m_output.Put({}, Op::EndChar);
  if (m_output.HasFailed()) return std::nullopt;
  return PFB::CharString(m_output.GetBytes().begin(), m_output.GetBytes().end());
}

void CType2ToType1Converter::OnSeac(const Seac& seac) {
  // The side bearing of 0 matches the one given to Hsbw, so the offset is passed on unchanged.
  m_output.Put(
      {0, seac.offset.x, seac.offset.y, static_cast<double>(seac.baseCode), static_cast<double>(seac.accentCode)},
      Op::Seac);
  m_isAccented = true;
}

}  // namespace CFF
