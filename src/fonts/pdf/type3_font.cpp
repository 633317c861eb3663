#include "fonts/pdf/type3_font.h"

#include "pdf/objects/conversions.h"

namespace PDF {

CTransformMatrix CType3Font::GetFontMatrix() { return ReadMatrix((*this)["FontMatrix"]); }

std::optional<CRect> CType3Font::GetFontBBox() {
  if (!m_box) {
    // A glyph may show text in this very font. It then finds the empty box.
    m_box = CRect();
    m_box = MeasureGlyphs();
  }
  if (m_box->GetWidth() == 0 || m_box->GetHeight() == 0) return std::nullopt;
  return m_box;
}

ZEB::CStreamPtr CType3Font::GetCharProc(std::string_view glyphName) {
  auto found = m_charProcs.find(glyphName);
  if (found == m_charProcs.end()) {
    found = m_charProcs.emplace(glyphName, (*this)["CharProcs"][glyphName].GetDecodedStream()).first;
  }
  return found->second;
}

}  // namespace PDF
