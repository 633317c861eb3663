// SPDX-License-Identifier: Apache-2.0
#include "converter/content/glyph_outlines.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/walk_guards.h"
#include "converter/fonts/font_records.h"
#include "fonts/pdf/cid_font.h"
#include "fonts/pdf/font.h"
#include "fonts/programs/glyph_outline.h"
#include "pdf/content/generator/content_generator.h"

namespace PDF {
namespace {

constexpr FontMatrix kStandardFontMatrix = {0.001, 0, 0, 0.001, 0, 0};

CTransformMatrix ToMatrix(const std::array<double, 6>& m) { return {m[0], m[1], m[2], m[3], m[4], m[5]}; }

// Writes one glyph, with the glyphs that it is composed of.
class COutlineWriter {
 public:
  COutlineWriter(CContentGenerator& generator, CFontProgram& program) : m_generator(generator), m_program(program) {}

  void AppendGlyph(int glyph, const CTransformMatrix& matrix);
  bool HasDrawn() const { return m_drawn; }

 private:
  // Components that each use the next one twice double the work at every level.
  static constexpr int kMaxComponents = 1024;

  void AppendPath(std::span<const CFontProgram::CPath::Point> points, const CTransformMatrix& matrix);

  CContentGenerator& m_generator;
  CFontProgram& m_program;
  ZEB::CVisitedSet<int> m_openGlyphs;
  int m_componentCount = 0;
  bool m_drawn = false;
};

void COutlineWriter::AppendGlyph(int glyph, const CTransformMatrix& matrix) {
  const ZEB::CCycleGuard onPath(m_openGlyphs, glyph);
  const CFontProgram::COutline* outline = onPath ? m_program.GetOutline(glyph) : nullptr;
  if (!outline) return;
  if (const CFontProgram::CPath* path = outline->AsPath()) return AppendPath(path->GetPoints(), matrix);
  for (const CFontProgram::CCompound::Component& component : outline->AsCompound()->GetComponents()) {
    if (++m_componentCount > kMaxComponents) return;
    AppendGlyph(static_cast<int>(component.glyph), ToMatrix(component.matrix) * matrix);
  }
}

void COutlineWriter::AppendPath(std::span<const CFontProgram::CPath::Point> points, const CTransformMatrix& matrix) {
  using enum CFontProgram::CPath::PointKind;
  const auto map = [&](size_t i) { return matrix.Map({points[i].x, points[i].y}); };
  for (size_t i = 0; i < points.size(); ++i) {
    const CPoint point = map(i);
    if (points[i].kind == Move) {
      if (i > 0) m_generator.ClosePath();
      m_drawn |= m_generator.MoveTo(point.x, point.y);
    } else if (points[i].kind == Curve && i + 2 < points.size()) {
      const CPoint control = map(++i), end = map(++i);
      m_generator.CurveTo(point.x, point.y, control.x, control.y, end.x, end.y);
    } else {
      m_generator.LineTo(point.x, point.y);
    }
  }
  if (!points.empty()) m_generator.ClosePath();
}

struct CGlyphSource {
  CFontProgram* program = nullptr;
  size_t codeCount = 0;
  // Empty where codes are glyph indexes.
  std::span<const uint16_t> glyphs;
};

// The font's own program is preferred: it still has the glyphs that the output goes without. A CID that codes took
// so that each keeps its text is not the font's own, and only the record knows its glyph.
CGlyphSource FindGlyphSource(CFont& font, size_t code) {
  const CFontRef* record = font.GetFontRef();
  CFontProgram* program = GetEmbeddedProgram(font);
  if (program && !(record && code >= record->firstCIDOfSharedCodes)) {
    return {program, font.GetCodeCount(), font.GetCodeToGIDMap()};
  }
  return record ? CGlyphSource{record->GetProgram(), record->codeCount, record->codeToGlyph} : CGlyphSource();
}

int FindGlyph(const CGlyphSource& source, size_t code) {
  if (code >= source.codeCount) return 0;
  const size_t glyph = code < source.glyphs.size() ? source.glyphs[code] : code;
  return std::cmp_less(glyph, source.program->GetNumGlyphs()) ? static_cast<int>(glyph) : 0;
}

// The CID that CID 0 moved to draws .notdef, as CID 0 did.
bool IsWhereCIDZeroMoved(CFont& font, size_t code) {
  const CFontRef* record = font.GetFontRef();
  const int32_t zero = record ? record->GetRemap(0) : 0;
  return std::cmp_equal(CFontRef::IsMarked(zero) ? CFontRef::GetMarkedCode(zero) : zero, code);
}

// Readers draw nothing for a CID other than 0 that the charset of a CID-keyed CFF program lacks, which the font's map
// leads to glyph 0.
bool LacksCIDGlyph(CFont& font, const CGlyphSource& source, size_t code, int glyph) {
  if (glyph != 0 || code == 0 || !font.IsComposite() || source.program->GetFormat() != FontFormat::CFF ||
      !source.program->IsCIDKeyed()) {
    return false;
  }
  return !IsWhereCIDZeroMoved(font, code);
}

// Readers draw nothing either for a CID whose glyph index, by Identity or by the map, is beyond the TrueType program
// of a composite font; the font's map leads it to glyph 0.
bool IsBeyondTrueTypeProgram(CFont& font, const CGlyphSource& source, size_t code, int glyph) {
  if (glyph != 0 || code == 0 || code >= source.codeCount || !font.IsComposite() ||
      source.program != GetEmbeddedProgram(font) || source.program->GetFormat() != FontFormat::TrueType) {
    return false;
  }
  const auto count = static_cast<size_t>(source.program->GetNumGlyphs());
  const std::optional<std::vector<uint16_t>> stored = ReadStoredGlyphs(font, source.program);
  const bool isBeyond = stored ? code < stored->size() && (*stored)[code] >= count : code >= count;
  return isBeyond && !IsWhereCIDZeroMoved(font, code);
}

}  // namespace

bool DrawGlyphOutline(CContentGenerator& generator, CFont& font, size_t code, const CTransformMatrix& placement) {
  const CGlyphSource source = FindGlyphSource(font, code);
  if (!source.program) return false;
  const int glyph = FindGlyph(source, code);
  if (LacksCIDGlyph(font, source, code, glyph) || IsBeyondTrueTypeProgram(font, source, code, glyph)) return false;
  const CFontProgram::COutline* outline = source.program->GetOutline(glyph);
  if (!outline) return false;

  CTransformMatrix matrix = ToMatrix(source.program->GetFontMatrix().value_or(kStandardFontMatrix)) * placement;
  matrix.Translate(outline->GetHorizontalOffset(), 0);
  COutlineWriter writer(generator, *source.program);
  writer.AppendGlyph(glyph, matrix);
  return writer.HasDrawn();
}

}  // namespace PDF
