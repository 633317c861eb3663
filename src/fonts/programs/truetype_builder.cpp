// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <utility>

#include "base/trace.h"
#include "fonts/formats/truetype/otf.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_descriptor.h"
#include "fonts/programs/font_cmap_source.h"
#include "fonts/programs/quadratic_curves.h"
#include "fonts/programs/truetype_program.h"
#include "fonts/programs/type1c_program.h"
#include "platform/clock.h"
#include "streams/buffer_stream.h"

// Making TrueType and OpenType fonts of Type 1 and CFF programs.
namespace PDF {
namespace {

using TTF::CBox;
using TTF::CGlyph;
using TTF::CTTF;
using TTF::MakeTag;

constexpr int16_t kUnitsPerEm = 1000;
// The minima lie above the maxima, so this stands for "nothing included yet"; BuildGlyphs compares
// the font's box with it to find out whether a glyph had an outline.
constexpr CBox kEmptyBox{kUnitsPerEm, kUnitsPerEm, -kUnitsPerEm, -kUnitsPerEm};
constexpr size_t kMaxContours = 1000, kMaxPoints = 7997;

int16_t Round(double value) { return TTF::ToShort(value + 0.5); }

// Turns the outlines of a program into glyph descriptions of 1000 units to the em.
class CGlyphConverter {
 public:
  explicit CGlyphConverter(const FontMatrix& matrix) : m_matrix(matrix) {}

  // A null outline gives an empty glyph. The converter is reused from glyph to glyph, so the
  // contour start and the glyph are both reset here.
  CGlyph Convert(const CFontProgram::COutline* outline) {
    if (outline && outline->AsPath()) AddPath(outline->AsPath()->GetPoints());
    if (outline && outline->AsCompound()) AddComponents(outline->AsCompound()->GetComponents());
    m_contourStart = 0;
    return std::exchange(m_glyph, {});
  }

 private:
  using PathPoint = CFontProgram::CPath::Point;
  using PointKind = CFontProgram::CPath::PointKind;

  // Leaves the translation of the matrix out, as the offset of a component is a distance and not a
  // position. With a matrix scale of 0.001, an x of 500 stays 500, since 1000 * 0.001 * 500 = 500.
  GlyphPoint TransformOffset(GlyphPoint p) const {
    return kUnitsPerEm * GlyphPoint{m_matrix[0] * p.x + m_matrix[2] * p.y, m_matrix[1] * p.x + m_matrix[3] * p.y};
  }
  GlyphPoint Transform(GlyphPoint p) const {
    return TransformOffset(p) + kUnitsPerEm * GlyphPoint{m_matrix[4], m_matrix[5]};
  }

  // The first four matrix values are relative to the component and become fixed-point numbers in
  // which kOne stands for 1; the offset is a length in font units and has to pass through the font
  // matrix.
  void AddComponents(std::span<const CFontProgram::CCompound::Component> components) {
    m_glyph.numberOfContours = CGlyph::kComposite;
    for (const auto& [glyph, matrix] : components) {
      const auto fixed = [&matrix = matrix](size_t i) { return Round(matrix[i] * TTF::CComponent::kOne); };
      const GlyphPoint offset = TransformOffset({matrix[4], matrix[5]});
      m_glyph.components.push_back({TTF::CComponent::kArgsAreXYValues, static_cast<uint16_t>(glyph), fixed(0), fixed(1),
                                    fixed(2), fixed(3), Round(offset.x), Round(offset.y)});
    }
  }

  void AddPath(std::span<const PathPoint> path) {
    GlyphPoint current;
    while (!path.empty()) {
      if (m_glyph.points.size() >= kMaxPoints) {
        ZEB::TraceError(CFontProgramTrueType::kTraceComponent, "Too many points");
        break;
      }
      // A curve takes three points, two controls and its end. If fewer are left in the path, the
      // point is taken alone and reached by a straight line.
      const size_t count = path[0].kind == PointKind::Curve && path.size() >= 3 ? 3 : 1;
      const GlyphPoint end = Transform(path[count - 1]);
      if (count == 3) {
        for (const QuadraticPoint& point :
             ConvertCubicToQuadratic({current, Transform(path[0]), Transform(path[1]), end})) {
          AddPoint(point);
        }
      } else if (path[0].kind != PointKind::Move || StartContour()) {
        AddPoint({end});
      }
      // The next curve starts from this exact position, not from the rounded one, so that rounding
      // errors do not add up.
      current = end;
      path = path.subspan(count);
    }
    CloseContour();
    // Counted after the last contour is closed, because closing may discard it.
    m_glyph.numberOfContours = static_cast<int16_t>(m_glyph.endPtsOfContours.size());
    // The box starts inverted so that the first point sets its four sides. Control points are
    // included as well; the curve lies within the hull of its points, so the box encloses it.
    if (m_glyph.IsSimple()) m_glyph.box = {INT16_MAX, INT16_MAX, INT16_MIN, INT16_MIN};
    for (const TTF::CPoint& point : m_glyph.points) m_glyph.box.Include({point.x, point.y, point.x, point.y});
  }

  void AddPoint(const QuadraticPoint& exact) {
    const TTF::CPoint point{Round(exact.x), Round(exact.y), exact.isControl ? uint8_t{0} : TTF::CPoint::kOnCurve};
    std::vector<TTF::CPoint>& points = m_glyph.points;
    // Neighbours that round to the same position are merged, and the result is on the curve if
    // either was. The comparison stays within the open contour, so that the end of the previous
    // one is not altered.
    if (points.size() > m_contourStart && points.back().IsAt(point)) {
      points.back().flags |= point.flags;
    } else {
      points.push_back(point);
    }
  }

  bool StartContour() {
    // With 999 contours closed and another one open, a further one is refused, so a glyph ends
    // with at most 1000.
    if (m_glyph.endPtsOfContours.size() + 1 >= kMaxContours && m_glyph.points.size() > m_contourStart) {
      ZEB::TraceError(CFontProgramTrueType::kTraceComponent, "Too many contours.");
      return false;
    }
    CloseContour();
    return true;
  }

  void CloseContour() {
    // TrueType contours close by themselves, so points at the end that repeat the first one are
    // superfluous.
    std::vector<TTF::CPoint>& points = m_glyph.points;
    while (points.size() > m_contourStart + 1 && points.back().IsAt(points[m_contourStart])) points.pop_back();
    // A single point encloses nothing and is removed, leaving the contour start where it was. This
    // also makes closing harmless when no contour is open, as at the first move of a path.
    if (points.size() <= m_contourStart + 1) return points.resize(m_contourStart);
    // TrueType contours wind the other way round.
    std::ranges::reverse(std::span(points).subspan(m_contourStart));
    m_glyph.endPtsOfContours.push_back(static_cast<uint16_t>(points.size() - 1));
    m_contourStart = points.size();
  }

  FontMatrix m_matrix;
  CGlyph m_glyph;
  size_t m_contourStart = 0;
};

int64_t GetSecondsSince1904() {
  // The dates of the head table count from the start of 1904. From there to 1970 are 24107 days of
  // 86400 seconds, which makes 2082844800.
  constexpr int64_t kSecondsUntil1970 = 2'082'844'800, kNanosecondsPerSecond = 1'000'000'000;
  return kSecondsUntil1970 + Platform::GetUnixTimeInNanoseconds() / kNanosecondsPerSecond;
}

// Fills what does not depend on outlines and has to run first: the later steps take the number of
// glyphs and the metrics from here. Boxes, ascender and descender are left to the callers.
void BuildHeaders(CFontProgram& source, CTTF& font) {
  constexpr uint16_t kSmallestSize = 9;
  constexpr int16_t kLeftToRightWithNeutrals = 2, kLineGap = 100;

  TTF::CHead& head = font.head;
  head.version = head.fontRevision = TTF::kFixedOne;
  head.magicNumber = TTF::CHead::kMagicNumber;
  head.flags = TTF::CHead::kFlagBaselineAtZero | TTF::CHead::kFlagBearingAtZero;
  head.unitsPerEm = kUnitsPerEm;
  head.created = head.modified = GetSecondsSince1904();
  head.lowestRecPPEM = kSmallestSize;
  head.fontDirectionHint = kLeftToRightWithNeutrals;

  TTF::Chhea& hhea = font.hhea;
  hhea.version = TTF::kFixedOne;
  hhea.lineGap = kLineGap;
  hhea.caretSlopeRise = 1;
  hhea.numberOfHMetrics = font.maxp.numGlyphs = TTF::ToUShort(source.GetNumGlyphs());
  for (int glyph = 0; glyph < font.maxp.numGlyphs; ++glyph) {
    // The left side bearing stays 0 until AccountForBox takes it from the box of the glyph.
    font.hmtx.metrics.push_back({TTF::ToUShort(source.GetGlyphWidth(glyph) + 0.5), 0});
    hhea.advanceWidthMax = std::max(hhea.advanceWidthMax, font.hmtx.metrics.back().advance);
  }

  font.SetTable(MakeTag("head"), head);
  font.SetTable(MakeTag("hhea"), hhea);
  font.SetTable(MakeTag("maxp"), font.maxp);
  font.SetTable(MakeTag("hmtx"), font.hmtx);
}

void Raise(uint16_t& limit, size_t needed) { limit = std::max(limit, TTF::ToUShort(static_cast<double>(needed))); }

void AccountForBox(CTTF& font, size_t glyph, const CBox& box) {
  TTF::CMetric& metric = font.hmtx.metrics[glyph];
  // The advance is widened to reach the right edge of the outline: 500 with an xMax of 620 becomes
  // 620. The left side bearing is the left edge.
  metric = {std::max(metric.advance, TTF::ToUShort(box.xMax)), box.xMin};
  font.hhea.IncludeMetric(metric);
  font.hhea.IncludeExtent(metric, box);
  font.head.box.Include(box);
}

// Gives a composite glyph the box of its components. An accented character is made of glyphs that are not composite
// themselves; a component that is, or that names no glyph, is dropped, so that a depth of 1 holds.
void MeasureComposite(CGlyph& composite, std::span<const CGlyph> glyphs, TTF::Cmaxp& maxp) {
  // The composite is itself among the glyphs, so a component that refers back to it is dropped by
  // the same test.
  std::erase_if(composite.components, [glyphs](const TTF::CComponent& component) {
    return component.glyphIndex >= glyphs.size() || glyphs[component.glyphIndex].IsComposite();
  });
  size_t contours = 0, points = 0;
  composite.box = {INT16_MAX, INT16_MAX, INT16_MIN, INT16_MIN};
  for (const TTF::CComponent& component : composite.components) {
    const CGlyph& part = glyphs[component.glyphIndex];
    // A component without contours stays in the list but adds nothing to the box or the counts.
    if (!part.IsSimple()) continue;
    composite.box.Include({TTF::ToShort(part.box.xMin + component.dx), TTF::ToShort(part.box.yMin + component.dy),
                           TTF::ToShort(part.box.xMax + component.dx), TTF::ToShort(part.box.yMax + component.dy)});
    contours += part.endPtsOfContours.size();
    points += part.points.size();
  }
  // No component had contours. This box leaves that of the font as it is when it is included
  // there.
  if (composite.box.xMin > composite.box.xMax) composite.box = kEmptyBox;
  maxp.maxComponentDepth = 1;
  Raise(maxp.maxComponentElements, composite.components.size());
  Raise(maxp.maxCompositeContours, contours);
  Raise(maxp.maxCompositePoints, points);
}

bool BuildGlyphs(CFontProgram& source, CTTF& font) {
  constexpr FontMatrix kStandardMatrix{0.001, 0, 0, 0.001, 0, 0};
  // The standard matrix stands in where the program has none; it makes one font unit one unit of
  // the new glyph.
  CGlyphConverter converter(source.GetFontMatrix().value_or(kStandardMatrix));
  std::vector<CGlyph> glyphs;
  // The glyphs are converted before the first is measured, since a composite may refer to glyphs
  // that come after it.
  for (int glyph = 0; glyph < font.maxp.numGlyphs; ++glyph)
    glyphs.push_back(converter.Convert(source.GetOutline(glyph)));

  font.head.box = kEmptyBox;
  font.hhea.minLeftSideBearing = font.hhea.minRightSideBearing = kUnitsPerEm;
  TTF::CGlyfBuilder builder;
  for (size_t index = 0; index < glyphs.size(); ++index) {
    CGlyph& glyph = glyphs[index];
    // Must precede Encode, because it removes components and sets the box.
    if (glyph.IsComposite()) MeasureComposite(glyph, glyphs, font.maxp);
    Raise(font.maxp.maxContours, glyph.endPtsOfContours.size());
    Raise(font.maxp.maxPoints, glyph.points.size());
    const std::vector<uint8_t> description = glyph.Encode();
    // A glyph without a description keeps the metric from BuildHeaders and does not touch the
    // font's box.
    if (!description.empty()) AccountForBox(font, index, glyph.box);
    // Empty descriptions are appended too, so that the position in the builder stays equal to the
    // glyph index.
    builder.Append(description);
  }
  // No glyph had an outline, so a box of one em replaces the inverted one.
  if (font.head.box == kEmptyBox) font.head.box = {0, 0, kUnitsPerEm, kUnitsPerEm};
  font.hhea.ascender = std::max<int16_t>(font.head.box.yMax, 0);
  font.hhea.descender = std::min<int16_t>(font.head.box.yMin, 0);
  return builder.MoveInto(font, TTF::CHead::kLongLoca);
}

bool BuildCMapAndComplete(CFontProgram& source, CTTF& target, CFont& font, bool rebuildCMap) {
  TTF::CTargetFont kind{.composite = font.IsComposite(), .symbolic = font.IsSymbolicCached()};
  const IToUnicode* toUnicode = font.GetToUnicode();
  // A simple symbolic font gets keys only if the cmap is to be rebuilt and a ToUnicode map with
  // entries can supply them.
  const bool hasKeys = kind.composite || !kind.symbolic || (rebuildCMap && toUnicode && toUnicode->HasMappings());

  const CFontCMapSource cmapSource(font, source);
  TTF::CCMapSubtable subtable;
  if (hasKeys) subtable = cmapSource.MakeKeyedSubtable(rebuildCMap ? cmapSource.AssignKeys() : cmapSource.LookUpKeys());
  // Reached without keys and also when the keys led to no segment. The font is then completed as
  // symbolic, whatever its own flag says; the flag in the PDF font is not changed.
  if (subtable.GetSegments().empty()) {
    subtable = cmapSource.MakeSymbolSubtable();
    kind.symbolic = true;
  }
  target.cmap.ReplaceAllBy(std::move(subtable));
  return target.Complete(kind);
}

void TakeStyle(CTTF& target, uint32_t flags) {
  constexpr int16_t kOldStyleSerifClass = 0x0105, kSansSerifClass = 0x0805;
  // Without flags nothing is known of the style, and the absence of kSerif must not be read as
  // sans serif.
  if (flags == 0) return;
  if (flags & FontFlag::kItalic) {
    target.head.macStyle |= TTF::CHead::kStyleItalic;
    target.os2.fsSelection |= TTF::COS_2::kSelectionItalic;
  }
  target.os2.sFamilyClass = flags & FontFlag::kSerif ? kOldStyleSerifClass : kSansSerifClass;
  if (flags & FontFlag::kFixedPitch) target.post.isFixedPitch = 1;
}

}  // namespace

bool CFontProgramTrueType::BuildFromOutlines(CFontProgram& source, CTTF& target, CFont& font, bool rebuildCMap) {
  BuildHeaders(source, target);
  target.maxp.version = TTF::Cmaxp::kVersionTrueType;
  SetTemporaryNames(target, source.GetFontName());
  // The order matters: the glyphs need the headers, and completing the font comes after both the
  // glyphs and the cmap. On failure the target is left partly filled.
  if (!BuildGlyphs(source, target) || !BuildCMapAndComplete(source, target, font, rebuildCMap)) return false;
  TakeStyle(target, CFontDescriptor::GetFlags(font.GetFontDescriptor()));
  return true;
}

bool CFontProgramTrueType::CreateTemporaryFont(CFontProgramType1C& source, OTF::COTF& target, CFont& font,
                                               bool rebuildCMap) {
  ZEB::CBufferStream outlines;
  // The CFF program is embedded as it writes itself, without converting outlines, so the boxes and
  // extents below come from the values of the font and not from its glyphs.
  if (!source.Write(outlines)) return false;
  target.cff.SetData(std::move(outlines.GetBuffer()));
  target.SetTable(MakeTag("CFF "), target.cff);

  BuildHeaders(source, target);
  target.maxp.version = TTF::Cmaxp::kVersionCFF;
  FontBBox sourceBox{};
  source.GetFontBBox(sourceBox);
  CBox& box = target.head.box;
  box = {Round(sourceBox[0]), Round(sourceBox[1]), Round(sourceBox[2]), Round(sourceBox[3])};
  TTF::Chhea& hhea = target.hhea;
  // The box of the font may reach beyond the stated ascent and descent; the line has to hold both.
  hhea.ascender = std::max(box.yMax, Round(source.GetAscent()));
  hhea.descender = std::min(box.yMin, Round(source.GetDescent()));
  // Computed before the box is widened in the next step. With an xMin of -100, an xMax of 900 and
  // a largest advance of 1200, the extent is 1200; after widening, it would come out as 1300.
  hhea.xMaxExtent = TTF::ToShort(std::max<int>(box.xMax - box.xMin, hhea.advanceWidthMax));
  box.xMax = std::max(box.xMax, TTF::ToShort(hhea.advanceWidthMax));

  SetTemporaryNames(target, source.GetFontName());
  if (!BuildCMapAndComplete(source, target, font, rebuildCMap)) return false;

  const CFF::CDictionary& values = source.GetCFF().GetFont();
  // The post table holds the angle as a 16.16 fixed-point number: -12 degrees become -786432. The
  // cast keeps the product signed.
  target.post.italicAngle = TTF::ToShort(values.m_italicAngle) * static_cast<int32_t>(TTF::kFixedOne);
  target.post.underlinePosition = TTF::ToShort(values.m_underlinePosition);
  target.post.underlineThickness = TTF::ToShort(values.m_underlineThickness);
  target.post.isFixedPitch = values.m_isFixedPitch;
  return true;
}

}  // namespace PDF
