// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "fonts/programs/truetype_program.h"

// Scaling the glyphs of a substitute to the widths of the font that it replaces.
namespace PDF {
namespace {

// A smaller change of width is not worth distorting the outline for.
constexpr double kOutlineTolerance = 0.01;

int16_t Scale(int16_t value, double scale) { return TTF::ToShort(value * scale + 0.5); }

// The factor by which the outline of a glyph of that scale is drawn wider.
double OutlineScale(double scale) { return std::abs(scale - 1) > kOutlineTolerance ? scale : 1; }

// A 2.14 fixed-point number, which lies in [-2, 2).
std::optional<int16_t> ToF2Dot14(double value) {
  const double fixed = std::round(value * TTF::CComponent::kOne);
  if (fixed < INT16_MIN || fixed > INT16_MAX) return std::nullopt;
  return static_cast<int16_t>(fixed);
}

std::optional<int16_t> ToOffset(double value) {
  const double rounded = std::round(value);
  if (rounded < INT16_MIN || rounded > INT16_MAX) return std::nullopt;
  return static_cast<int16_t>(rounded);
}

// The matrix (a b c d) and offset (e f) of ISO/IEC 14496-22, 5.3.4, with which a point (x, y) of the component
// lands at (a x + c y + e, b x + d y + f).
struct CPlacement {
  explicit CPlacement(const TTF::CComponent& component)
      : a(component.xscale / kOne),
        b(component.scale01 / kOne),
        c(component.scale10 / kOne),
        d(component.yscale / kOne),
        e(component.dx),
        f(component.dy) {
    if ((component.flags & TTF::CComponent::kScaledOffset) && !(component.flags & TTF::CComponent::kUnscaledOffset)) {
      std::tie(e, f) = std::pair(a * e + c * f, b * e + d * f);
    }
  }
  static constexpr double kOne = TTF::CComponent::kOne;
  double a, b, c, d, e, f;
};

// The placement of a component whose own outline has been drawn `inner` times wider, such that the component is drawn
// `outer` times wider than it was placed before.
std::optional<TTF::CComponent> Rescale(TTF::CComponent component, double outer, double inner) {
  const auto [a, b, c, d, e, f] = CPlacement(component);
  const std::optional<int16_t> xscale = ToF2Dot14(outer * a / inner), scale01 = ToF2Dot14(b / inner),
                               scale10 = ToF2Dot14(outer * c), dx = ToOffset(outer * e), dy = ToOffset(f);
  if (!xscale || !scale01 || !scale10 || !dx || !dy) return std::nullopt;
  component.xscale = *xscale;
  component.scale01 = *scale01;
  component.scale10 = *scale10;
  component.dx = *dx;
  component.dy = *dy;
  component.flags = (component.flags & ~TTF::CComponent::kScaledOffset) | TTF::CComponent::kUnscaledOffset;
  return component;
}

// A composite glyph is scaled as a whole by its own factor, whatever has become of the glyphs that it is made of:
// each component undoes the scaling of its glyph and takes the composite's. False, with the glyph unchanged, when
// nothing needs doing, when components are placed by their points, or when a placement cannot be written.
bool ScaleComponents(TTF::CGlyph& glyph, double scale, std::span<const double> outlineScales) {
  std::vector<TTF::CComponent> components = glyph.components;
  bool changed = false;
  for (TTF::CComponent& component : components) {
    const double inner = component.glyphIndex < outlineScales.size() ? outlineScales[component.glyphIndex] : 1;
    if (scale == 1 && inner == 1) continue;
    if (!(component.flags & TTF::CComponent::kArgsAreXYValues)) return false;
    const std::optional<TTF::CComponent> rescaled = Rescale(component, scale, inner);
    if (!rescaled) return false;
    component = *rescaled;
    changed = true;
  }
  if (!changed) return false;
  glyph.components = std::move(components);
  glyph.box.xMin = Scale(glyph.box.xMin, scale);
  glyph.box.xMax = Scale(glyph.box.xMax, scale);
  return true;
}

// The outline of a composite glyph as a simple glyph, its components placed as they were; none when a component is
// placed by its points, is damaged or nests too deep, or when a point leaves the coordinate range.
std::optional<TTF::CGlyph> Flatten(TTF::CTTF& font, const TTF::CGlyph& composite, int depth = 0) {
  if (depth >= TTF::kMaxComponentDepth) return std::nullopt;
  TTF::CGlyph flat;
  for (const TTF::CComponent& component : composite.components) {
    if (!(component.flags & TTF::CComponent::kArgsAreXYValues)) return std::nullopt;
    std::optional<TTF::CGlyph> part = font.ReadGlyph(component.glyphIndex);
    if (part->IsComposite()) part = Flatten(font, *part, depth + 1);
    if (!part) return std::nullopt;
    const auto [a, b, c, d, e, f] = CPlacement(component);
    const size_t first = flat.points.size();
    for (const TTF::CPoint& point : part->points) {
      const std::optional<int16_t> x = ToOffset(a * point.x + c * point.y + e),
                                   y = ToOffset(b * point.x + d * point.y + f);
      if (!x || !y) return std::nullopt;
      flat.points.push_back({*x, *y, point.flags});
    }
    for (const uint16_t end : part->endPtsOfContours) {
      if (first + end > UINT16_MAX) return std::nullopt;
      flat.endPtsOfContours.push_back(static_cast<uint16_t>(first + end));
    }
  }
  if (flat.endPtsOfContours.empty() || flat.endPtsOfContours.size() > INT16_MAX) return std::nullopt;
  flat.numberOfContours = static_cast<int16_t>(flat.endPtsOfContours.size());
  flat.box = {flat.points[0].x, flat.points[0].y, flat.points[0].x, flat.points[0].y};
  for (const TTF::CPoint& point : flat.points) {
    flat.box.xMin = std::min(flat.box.xMin, point.x);
    flat.box.yMin = std::min(flat.box.yMin, point.y);
    flat.box.xMax = std::max(flat.box.xMax, point.x);
    flat.box.yMax = std::max(flat.box.yMax, point.y);
  }
  return flat;
}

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

  std::vector<double> outlineScales(scales.size());
  std::ranges::transform(scales, outlineScales.begin(), OutlineScale);
  TTF::CGlyfBuilder builder;
  // Scaled descriptions keep their size, less some padding, unless a composite becomes an outline.
  builder.Reserve(scales.size(), font.glyf.GetLength() + font.glyf.GetLength() / 8);
  for (size_t index = 0; index < scales.size(); ++index) {
    TTF::CGlyph glyph = scales[index] == 1 ? font.ReadComponents(index) : font.ReadGlyph(index);
    bool changed = StopBorrowingMetrics(glyph, hmtx.metrics[index].advance, hmtx);
    bool isScaled =
        glyph.IsSimple() ? outlineScales[index] != 1 : ScaleComponents(glyph, outlineScales[index], outlineScales);
    // A placement holds a factor below 2 only: beyond it, the composite becomes an outline of its own.
    if (!isScaled && glyph.IsComposite() && outlineScales[index] != 1) {
      if (std::optional<TTF::CGlyph> flat = Flatten(font, glyph)) {
        glyph = std::move(*flat);
        isScaled = true;
      }
    }
    if (isScaled) {
      if (glyph.IsSimple()) ScaleOutline(glyph, outlineScales[index]);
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
