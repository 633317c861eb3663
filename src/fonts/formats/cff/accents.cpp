// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/cff/accents.h"

#include <utility>

#include "fonts/formats/cff/type2_builder.h"

namespace CFF {
namespace {

// Replays the outline of a glyph into the builder, shifted by an origin. The deltas are relative,
// so only the points they start from are shifted: with origin (100, 200), current point (10, 20)
// and delta (5, 0), OnMoveTo goes to (115, 220).
class CPathCopier final : public CType2Parser {
 public:
  CPathCopier(const CDictionary& font, CType2Builder& target) : CType2Parser(font), m_target(target) {}

  void Copy(std::optional<size_t> glyph, Point origin) {
    m_origin = origin;
    // A component that was not found draws nothing; the other is still copied.
    if (glyph) ParseGlyph(*glyph);
  }

 private:
  void OnMoveTo(Point delta) override { m_target.MoveTo(m_origin + m_current + delta); }
  void OnLineTo(Point delta) override { m_target.Line(m_origin + m_current, delta); }
  void OnCurveTo(Point a, Point b, Point c) override { m_target.Curve(m_origin + m_current, a, b, c); }
  void OnFlex(const Flex& flex, double depth) override { m_target.Flex(m_origin + m_current, flex, depth); }
  void OnClosePath() override { m_target.ClosePath(); }

  CType2Builder& m_target;
  Point m_origin;
};

}  // namespace

void ExpandAccentedGlyphs(CDictionary& font) {
  if (font.m_charstringType != CDictionary::kDefaultCharstringType) return;
  const CStandardGlyphs components(font);
  CType2SeacFinder finder(font);
  for (size_t glyph = 0; glyph < font.GetGlyphCount(); ++glyph) {
    const std::optional<CType2Parser::Seac> seac = finder.Find(glyph);
    if (!seac) continue;

    CType2Builder expanded(font);
    // The finder has just parsed the accented glyph, so this is its own width and not that of a
    // component.
    expanded.SetWidth(finder.GetWidth());
    CPathCopier copier(font, expanded);
    copier.Copy(components.Find(seac->baseCode), {});
    copier.Copy(components.Find(seac->accentCode), seac->offset);
    // Without a result the glyph keeps the charstring it had.
    if (std::optional<CData> charString = expanded.Finish()) font.m_charStrings[glyph] = std::move(*charString);
  }
}

}  // namespace CFF
