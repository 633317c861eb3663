// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cmath>

#include "fonts/programs/truetype_program.h"

// Scaling the glyphs of a substitute to the widths of the font that it replaces.
namespace PDF {
namespace {

// A smaller change of width is not worth distorting the outline for.
constexpr double kOutlineTolerance = 0.01;

int16_t Scale(int16_t value, double scale) { return TTF::ToShort(value * scale + 0.5); }

void ScaleOutline(TTF::CGlyph& glyph, double scale) {
  for (TTF::CPoint& point : glyph.points) point.x = Scale(point.x, scale);
  glyph.box.xMin = Scale(glyph.box.xMin, scale);
  glyph.box.xMax = Scale(glyph.box.xMax, scale);
}

// A composite glyph that borrows the metrics of a component would ignore a width of its own.
bool StopBorrowingMetrics(TTF::CGlyph& glyph, uint16_t advance, const TTF::Chmtx& hmtx) {
  bool changed = false;
  for (TTF::CComponent& component : glyph.components) {
    if ((component.flags & TTF::CComponent::kUseMyMetrics) && hmtx.GetMetric(component.glyphIndex).advance != advance) {
      component.flags &= ~TTF::CComponent::kUseMyMetrics;
      changed = true;
    }
  }
  return changed;
}

// Each glyph by its own factor. The font is unchanged on failure.
bool ScaleGlyphs(TTF::CTTF& font, std::span<const double> scales) {
  TTF::Chmtx hmtx = font.hmtx;
  TTF::Chhea hhea = font.hhea;
  TTF::CBox fontBox = font.head.box;
  hmtx.SetMetricsCount(scales.size());
  for (size_t index = 0; index < scales.size(); ++index) {
    if (scales[index] == 1) continue;
    TTF::CMetric& metric = hmtx.metrics[index];
    metric = {TTF::ToUShort(metric.advance * scales[index] + 0.5), Scale(metric.sideBearing, scales[index])};
    hhea.IncludeMetric(metric);
    if (index + 1 >= hhea.numberOfHMetrics) hhea.numberOfHMetrics = font.maxp.numGlyphs;
  }

  TTF::CGlyfBuilder builder;
  for (size_t index = 0; index < scales.size(); ++index) {
    TTF::CGlyph glyph = scales[index] == 1 ? font.ReadComponents(index) : font.ReadGlyph(index);
    bool changed = StopBorrowingMetrics(glyph, hmtx.metrics[index].advance, hmtx);
    if (glyph.IsSimple() && std::abs(scales[index] - 1) > kOutlineTolerance) {
      ScaleOutline(glyph, scales[index]);
      fontBox.Include({glyph.box.xMin, fontBox.yMin, glyph.box.xMax, fontBox.yMax});
      changed = true;
    }
    if (glyph.numberOfContours != 0 && scales[index] != 1) hhea.IncludeExtent(hmtx.metrics[index], glyph.box);
    changed ? builder.Append(glyph.Encode()) : builder.Append(font.GetGlyphData(index));
  }
  if (!builder.MoveInto(font, font.head.indexToLocFormat)) return false;

  font.head.box = fontBox;
  font.hhea = std::move(hhea);
  font.hmtx = std::move(hmtx);
  font.hhea.MarkForRewrite();
  font.hmtx.MarkForRewrite();
  return true;
}

}  // namespace

bool CFontProgramTrueType::ApplyWidths(std::u16string_view fontName, GlyphNames names, std::span<const double> widths,
                                       std::span<const uint8_t> preferred) {
  if (fontName.empty() || m_font.head.unitsPerEm == 0) return false;
  const std::vector<uint16_t> glyphs =
      GetCodeToGIDMapByNames(kEncodingSize, names.empty() ? CodeLookup::ByCode : CodeLookup::ByName, names);

  std::vector<double> targets(GetNumGlyphs());
  for (size_t code = 0; code < std::min(glyphs.size(), widths.size()); ++code) {
    if (!IsRealGlyph(glyphs[code]) || !(widths[code] > 0)) continue;
    double& target = targets[glyphs[code]];
    if (target == 0 || (code < preferred.size() ? preferred[code] != 0 : widths[code] < target)) target = widths[code];
  }
  std::vector<double> scales(targets.size(), 1);
  for (int glyph = 0; glyph < GetNumGlyphs(); ++glyph) {
    const double width = GetGlyphWidth(glyph);
    if (targets[glyph] != 0 && width != 0) scales[glyph] = targets[glyph] / width;
  }

  if (!ScaleGlyphs(m_font, scales)) return false;
  SetFontName(fontName);
  DropCaches();
  return true;
}

}  // namespace PDF
