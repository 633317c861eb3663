// SPDX-License-Identifier: Apache-2.0
#include "fonts/pdf/type3_font.h"

#include <algorithm>
#include <array>

#include "base/walk_guards.h"
#include "fonts/pdf/char_proc_bbox_computer.h"
#include "fonts/pdf/font_store.h"
#include "pdf/content/parser/char_proc_parser.h"
#include "pdf/objects/conversions.h"

namespace PDF {
namespace {

// A glyph may show text in another Type 3 font, which has to be measured first.
constexpr int kMaxFontNesting = 16;

}  // namespace

CTransformMatrix ReadType3FontMatrix(const CObjectPtr& matrix) {
  if (!matrix.IsArray()) return {};
  std::array<double, 6> values = {1, 0, 0, 1, 0, 0};
  for (int i = 0; i < std::min<int>(matrix.GetSize(), values.size()); ++i) {
    if (const CObjectPtr value = matrix[i]; value.IsNumber()) values[i] = value.GetRealValue();
  }
  return {values[0], values[1], values[2], values[3], values[4], values[5]};
}

CTransformMatrix CType3Font::GetFontMatrix() { return ReadType3FontMatrix((*this)["FontMatrix"]); }

std::optional<CRect> CType3Font::GetFontBBox() {
  if (!m_box) {
    const ZEB::CDepthGuard depth(GetStore().m_measuringDepth, kMaxFontNesting);
    if (!depth) return std::nullopt;
    // A glyph may show text in this very font. It then finds the empty box.
    m_box = CRect();
    m_box = MeasureGlyphs();
  }
  if (m_box->GetWidth() == 0 || m_box->GetHeight() == 0) return std::nullopt;
  return m_box;
}

CRect CType3Font::MeasureGlyphs() {
  CRect box;
  CDocument* document = GetDocument();
  if (!document) return box;

  CParserContext context(document, (*this)["Resources"]);
  for (const auto& [glyphName, procedure] : (*this)["CharProcs"].Entries()) {
    // Not the shared stream of GetCharProc: whoever asked for the box may be in the middle of that.
    const ZEB::CStreamPtr content = procedure.GetDecodedStream();
    if (!ZEB::IsUsable(content) || !content->Reset()) continue;
    CCharProcBBoxComputer computer(*document, content);
    computer.Parse(&context);
    const CRect& painted = computer.GetPaintedBox();
    box.Include({painted.x1, painted.y1});
    box.Include({painted.x2, painted.y2});
  }
  return box;
}

bool CType3Font::TakeGlyphWidths(std::span<double> widths) {
  CDocument* document = GetDocument();
  const CEncoding* encoding = GetEncoding();
  if (!document || !encoding) return false;
  bool found = false;
  const CObjectPtr procedures = (*this)["CharProcs"];
  const GlyphNames names = encoding->GetGlyphNames();
  for (size_t code = 0; code < std::min(names.size(), widths.size()); ++code) {
    // Not the shared stream of GetCharProc, for the same reason as in MeasureGlyphs.
    const ZEB::CStreamPtr content = procedures[names[code]].GetDecodedStream();
    if (names[code].empty() || !ZEB::IsUsable(content)) continue;
    CCharProcParser parser(*document, content);
    if (!parser.FindMetrics()) continue;
    widths[code] = parser.GetMetrics().wx;
    found = true;
  }
  return found;
}

bool CType3Font::StatesWidthsInProcedures() {
  std::array<double, kSimpleCodeCount> widths{};
  return TakeGlyphWidths(widths);
}

ZEB::CStreamPtr CType3Font::GetCharProc(std::string_view glyphName) {
  auto found = m_charProcs.find(glyphName);
  if (found == m_charProcs.end()) {
    found = m_charProcs.emplace(glyphName, (*this)["CharProcs"][glyphName].GetDecodedStream()).first;
  }
  return found->second;
}

}  // namespace PDF
