// SPDX-License-Identifier: Apache-2.0
#include "render/pdf/shading_generators.h"

#include <algorithm>
#include <cmath>

#include "base/checked_size.h"
#include "color/spaces/basic_color_space.h"
#include "render/ren/color_transform.h"
#include "render/ren/surface.h"

namespace PDF {
namespace {

// Computes shading pixels one row span at a time, each pixel being two leading bytes (alpha and
// shape) followed by colour components. The function-based, axial and radial generators map each
// device pixel back to shading space and there evaluate a function or pick an entry of a prepared
// colour table. Mesh shadings take two stages: Create makes a raster, whose triangles the Gouraud
// generator can fill row by row, and the mesh generator then samples that raster. The mesh
// therefore has to be drawn into the raster before painting starts. Colours are converted by a
// transform from the target's cache, which may be null.
constexpr size_t kLeadingBytes = 2;
// An edge or span shorter than this counts as flat.
constexpr double kFlat = 1.0 / 512;

REN::CColorTransform* TransformFor(REN::ISurface& target, const DOC::CColorSpace* space) {
  REN::CColorTransformCache* cache = target.GetTransformCache();
  if (!cache || !space) return nullptr;
  return cache->GetTransform(space, target.GetColorSpace(), std::max(space->GetComponentCount(), 0),
                             target.GetPixelSize());
}

// The converted background, or all zero for none.
std::array<uint8_t, kMaxShadingPixel> BackgroundPixel(REN::CColorTransform* transform, size_t pixelSize,
                                                      const DOC::CColor& background) {
  // Stays zero when there is no transform or no background, so copying it leaves a fully
  // transparent pixel.
  std::array<uint8_t, kMaxShadingPixel> pixel{};
  if (transform && background.IsSet() && pixelSize <= pixel.size()) {
    transform->ConvertColor(background.GetComponents(), pixel.data());
  }
  return pixel;
}

// The bounds make later code simple: the two leading bytes can be written unconditionally,
// subtracting them cannot wrap below zero, and a copy from a six-byte pixel array stays inside it.
size_t PixelSizeOf(const REN::ISurface& target) {
  return std::clamp<size_t>(target.GetPixelSize(), kLeadingBytes, kMaxShadingPixel);
}

// Limits the value before narrowing it; a coverage of 256 would otherwise become 0.
uint8_t CoverageOf(const REN::TSpan& span) { return static_cast<uint8_t>(std::min<uint32_t>(span.coverage, 255)); }

// From a component of one colour towards the same of another: k of 255 of the way.
uint32_t Towards(uint32_t from, uint32_t to, int64_t k) {
  // Signed 64-bit arithmetic lets the difference be negative, and the division truncates towards
  // zero. From 10 to 20 with k = 127 gives 10 + 1270 / 255 = 14; from 20 to 10 it gives 20 - 4 =
  // 16.
  return static_cast<uint32_t>(int64_t{from} + (int64_t{to} - int64_t{from}) * k / 255);
}

REN::CRasterColor Between(const REN::CRasterColor& from, const REN::CRasterColor& to, int64_t k) {
  REN::CRasterColor color = from;
  for (int i = 0; i < color.count; ++i) color.components[i] = Towards(from.components[i], to.components[i], k);
  return color;
}

}  // namespace

// The base class is initialised first, so m_transform is ready when the background is converted,
// and m_pixelSize is declared before m_background for the same reason. The component count is
// limited to the size of the colour array that Generate slices.
CType1ShadingPatternGenerator::CType1ShadingPatternGenerator(REN::ISurface& target, const DOC::CColorSpace* space,
                                                             const CTransformMatrix& inverse,
                                                             const DOC::CColor& background,
                                                             const std::array<double, 4>& domain,
                                                             std::unique_ptr<CFunction> function)
    : CSpanGenerator(TransformFor(target, space)),
      m_inverse(inverse),
      m_function(std::move(function)),
      m_domain(domain),
      m_pixelSize(PixelSizeOf(target)),
      m_components(space ? std::clamp(space->GetComponentCount(), 0, DOC::kMaxComponents) : 0),
      m_background(BackgroundPixel(m_transform, m_pixelSize, background)) {}

std::span<const uint8_t> CType1ShadingPatternGenerator::Generate(int32_t y, const REN::TSpan& span) {
  if (span.length <= 0) return {};
  const std::span<uint8_t> pixels = Reserve(span.length * m_pixelSize).first(span.length * m_pixelSize);
  std::ranges::fill(pixels, 0);
  // Without a function or a transform the whole span stays transparent, background included.
  if (!m_function || !m_transform) return pixels;
  std::array<double, DOC::kMaxComponents> color{};
  for (int32_t i = 0; i < span.length; ++i) {
    uint8_t* pixel = &pixels[i * m_pixelSize];
    const CPoint point = m_inverse.Map({static_cast<double>(span.x + i), static_cast<double>(y)});
    // The domain is ordered x minimum, x maximum, y minimum, y maximum, with all four bounds
    // inclusive. A coordinate that is not a number fails the test and takes the background.
    if (point.x >= m_domain[0] && point.x <= m_domain[1] && point.y >= m_domain[2] && point.y <= m_domain[3]) {
      const double inputs[] = {point.x, point.y};
      m_function->Evaluate(inputs, std::span(color).first(m_components));
      m_transform->ConvertColor(std::span(color).first(m_components), pixel);
    } else {
      std::copy_n(m_background.data(), m_pixelSize, pixel);
    }
  }
  return pixels;
}

// The table is sized from the parameter entrySize, not from m_entrySize, which is declared later
// and is not yet set at that point. A box without width or height is treated as no limit at all,
// rather than as one that hides everything.
CTableShadingGenerator::CTableShadingGenerator(REN::ISurface& target, const DOC::CColorSpace* space, const CRect& box,
                                               const CTransformMatrix& inverse, const DOC::CColor& background,
                                               const std::array<bool, 2>& extend, std::span<const uint8_t> table,
                                               size_t entrySize)
    : CSpanGenerator(TransformFor(target, space)),
      m_box(box),
      m_inverse(inverse),
      m_pixelSize(PixelSizeOf(target)),
      m_background(BackgroundPixel(m_transform, m_pixelSize, background)),
      m_table(kColorTableSize * entrySize),
      m_entrySize(entrySize),
      m_extendStart(extend[0]),
      m_extendEnd(extend[1]),
      m_boxInUse(box.x1 != box.x2 && box.y1 != box.y2) {
  m_box.Normalize();
  // A short table leaves its remaining entries zero, and a long one is cut at 256 entries.
  std::copy_n(table.data(), std::min(table.size(), m_table.size()), m_table.data());
}

const uint8_t* CTableShadingGenerator::EntryAt(double t) const {
  // Must come first: a NaN fails both comparisons below and would reach the conversion to an
  // index, which is undefined for it.
  if (std::isnan(t)) return nullptr;
  size_t index = 0;
  if (t < 0) {
    if (!m_extendStart) return nullptr;
  } else if (t > 1) {
    if (!m_extendEnd) return nullptr;
    index = kColorTableSize - 1;
  } else {
    // Truncates, so t = 0.5 gives entry 127, and only t = 1 exactly reaches entry 255. Extended
    // ends reuse entry 0 or 255.
    index = static_cast<size_t>(t * 255);
  }
  return &m_table[index * m_entrySize];
}

// `choose` receives a point in shading space and returns a table entry or null. Two cases must
// stay apart: a point outside the box keeps its zero pixel, while a point inside the box without
// an entry gets the background.
template <class TChoose>
std::span<const uint8_t> CTableShadingGenerator::Shade(int32_t y, const REN::TSpan& span, TChoose choose) {
  if (span.length <= 0) return {};
  const std::span<uint8_t> pixels = Reserve(span.length * m_pixelSize).first(span.length * m_pixelSize);
  std::ranges::fill(pixels, 0);
  const uint8_t coverage = CoverageOf(span);
  for (int32_t i = 0; i < span.length; ++i) {
    const CPoint point = m_inverse.Map({static_cast<double>(span.x + i), static_cast<double>(y)});
    if (!IsOutside(point.x, point.y)) Put(&pixels[i * m_pixelSize], choose(point), coverage);
  }
  return pixels;
}

void CTableShadingGenerator::Put(uint8_t* pixel, const uint8_t* choice, uint8_t coverage) const {
  if (!choice) {
    std::copy_n(m_background.data(), m_pixelSize, pixel);
    return;
  }
  // A pixel has at most 6 bytes and a table entry 8 or 10, so the copy stays within the entry. The
  // entry's own leading bytes are then replaced by the span's coverage.
  std::copy_n(choice, m_pixelSize, pixel);
  pixel[0] = pixel[1] = coverage;
}

CType2ShadingPatternGenerator::CType2ShadingPatternGenerator(REN::ISurface& target, const DOC::CColorSpace* space,
                                                             const CRect& box, const CTransformMatrix& inverse,
                                                             const DOC::CColor& background,
                                                             const std::array<double, 4>& coords,
                                                             const std::array<bool, 2>& extend,
                                                             std::span<const uint8_t> table)
    : CTableShadingGenerator(target, space, box, inverse, background, extend, table, kAxialTableEntry),
      m_x0(coords[0]),
      m_y0(coords[1]),
      m_dx(coords[2] - coords[0]),
      m_dy(coords[3] - coords[1]) {
  const double length = m_dx * m_dx + m_dy * m_dy;
  // Dividing by the squared length once turns the dot product in Generate into t. For an axis from
  // (0, 0) to (10, 0) the reciprocal is 0.01, and the point (5, 7) gives 5 * 10 * 0.01 = 0.5. When
  // start and end coincide, dx and dy are 0, so any finite point gets t = 0 and the first entry.
  m_reciprocal = length > 0 ? 1 / length : 1.0;
}

std::span<const uint8_t> CType2ShadingPatternGenerator::Generate(int32_t y, const REN::TSpan& span) {
  return Shade(y, span, [this](CPoint point) {
    return EntryAt(((point.x - m_x0) * m_dx + (point.y - m_y0) * m_dy) * m_reciprocal);
  });
}

// The terms of the quadratic that do not depend on the pixel are computed once here; Solve adds
// those that do.
CType3ShadingPatternGenerator::CType3ShadingPatternGenerator(REN::ISurface& target, const DOC::CColorSpace* space,
                                                             const CRect& box, const CTransformMatrix& inverse,
                                                             const DOC::CColor& background,
                                                             const std::array<double, 6>& coords,
                                                             const std::array<bool, 2>& extend,
                                                             std::span<const uint8_t> table)
    : CTableShadingGenerator(target, space, box, inverse, background, extend, table, kRadialTableEntry),
      m_x0(coords[0]),
      m_y0(coords[1]),
      m_r0(coords[2]),
      m_dx(coords[3] - coords[0]),
      m_dy(coords[4] - coords[1]),
      m_dr(coords[5] - coords[2]),
      m_drR0(m_dr * m_r0),
      m_r0Squared(m_r0 * m_r0),
      m_a(m_dx * m_dx + m_dy * m_dy - m_dr * m_dr) {}

// ISO 32000-1, 8.7.4.5.4: the circle of parameter s has its centre at (x0, y0) + s (dx, dy) and the radius r0 + s dr.
CType3ShadingPatternGenerator::TRoots CType3ShadingPatternGenerator::Solve(double px, double py) const {
  // From |p - s d|^2 = (r0 + s dr)^2. With a shared centre and radii from 0 to 10, a is -100; the
  // point (5, 0) gives b = 0 and c = 25, hence q = 0.25 and the roots -0.5 and 0.5. Choose drops
  // the first, whose radius would be -5, and the second picks entry 127.
  const double b = px * m_dx + py * m_dy + m_drR0;
  const double c = px * px + py * py - m_r0Squared;
  TRoots roots;
  if (m_a == 0) {
    // The circles grow as fast as their centres move: one circle, or none, passes through the point.
    if (b != 0) roots = {1, {c / (2 * b), 0}};
    return roots;
  }
  const double half = b / m_a;
  const double q = half * half - c / m_a;
  // No real root means that no circle of the family passes through the point, so it gets the
  // background.
  if (q < 0) return roots;
  const double root = q > 0 ? std::sqrt(q) : 0;
  // Since b and c were already divided by a, the root is added to a plain midpoint and the order
  // holds for a negative a too. Generate relies on this order.
  return {2, {half - root, half + root}};
}

const uint8_t* CType3ShadingPatternGenerator::Choose(double s) const {
  // Written as a negation so that a NaN parameter is rejected along with radii of zero or less.
  if (!(m_r0 + s * m_dr > 0)) return nullptr;
  return EntryAt(s);
}

std::span<const uint8_t> CType3ShadingPatternGenerator::Generate(int32_t y, const REN::TSpan& span) {
  return Shade(y, span, [this](CPoint point) {
    // Solve expects coordinates relative to the first centre.
    const TRoots roots = Solve(point.x - m_x0, point.y - m_y0);
    // The larger parameter wins when it chooses an entry.
    const uint8_t* choice = nullptr;
    for (int k = 0; k < roots.count; ++k) {
      if (const uint8_t* entry = Choose(roots.s[k])) choice = entry;
    }
    return choice;
  });
}

// Sizes the raster from the bounds of the box in device space, then fills it with the background
// if there is one. Drawing the triangles is left to the caller, through GetRaster and
// GetRasterMatrix.
ZEB::CObjectPtr<CGenericShadingGenerator> CGenericShadingGenerator::Create(REN::ISurface& target,
                                                                           const DOC::CColorSpace* space,
                                                                           const CRect& shadingBox,
                                                                           const CTransformMatrix& device,
                                                                           const DOC::CColor& background) {
  CRect box = shadingBox;
  box.Normalize();
  const CRect mapped = device.TransformRect(box);
  const double width = mapped.GetWidth();
  const double height = mapped.GetHeight();
  // The file chooses the box: a size beyond any raster saturates, and the surface then has no data.
  const uint32_t pixelsWide = std::max(ZEB::SaturatingCast<uint32_t>(width + 0.5), 1u);
  const uint32_t pixelsHigh = std::max(ZEB::SaturatingCast<uint32_t>(height + 0.5), 1u);
  // Moves the box's lower corner to the origin, then scales to the device size. A box from x = 10
  // to 60 that is 100 pixels wide on the device scales by 2, so 10 maps to 0 and 60 to 100. A side
  // of length zero keeps the scale 1 to avoid dividing by it. Any rotation in `device` is absent
  // here; the sampler receives both matrices.
  const CTransformMatrix rasterMatrix = CTransformMatrix(1, 0, 0, 1, -box.x1, -box.y1) *
                                        CTransformMatrix(box.GetWidth() != 0 ? width / box.GetWidth() : 1, 0, 0,
                                                         box.GetHeight() != 0 ? height / box.GetHeight() : 1, 0, 0);

  // Triangles are blended in the raster's components. Blending palette indices would run through
  // unrelated palette entries, so an Indexed space is replaced by its base, and Separation and
  // DeviceN by their alternate.
  const DOC::CColorSpace* rasterSpace = space;
  if (space) {
    using enum DOC::TColorSpaceFamily;
    const DOC::TColorSpaceFamily family = space->GetFamily();
    if (family == eIndexed && space->GetBase()) rasterSpace = space->GetBase();
    if ((family == eSeparation || family == eDeviceN) && space->GetAlternate()) rasterSpace = space->GetAlternate();
  }
  auto raster = ZEB::MakeObject<REN::CTransparentSurface>(
      target.GetTransformCache(), true, REN::CTransparentSurface::TGroup::eKnockout,
      REN::CSurface::TStart::eTransparent, rasterSpace, pixelsWide, pixelsHigh, 0);
  if (background.IsSet() && space && raster->HasData()) {
    std::array<uint8_t, kMaxShadingPixel> pixel{};
    REN::CColorTransform* transform =
        target.GetTransformCache()
            ? target.GetTransformCache()->GetTransform(space, rasterSpace, std::max(space->GetComponentCount(), 0),
                                                       raster->GetPixelSize())
            : nullptr;
    // The converted pixel must fit the local array. Fill takes colour components alone, so the two
    // leading bytes are skipped.
    if (transform && raster->GetPixelSize() <= pixel.size()) {
      transform->ConvertColor(background.GetComponents(), pixel.data());
      REN::CRasterColor color;
      color.FromBytes(static_cast<int>(raster->GetComponents()), pixel.data() + kLeadingBytes);
      raster->Fill(color);
    }
  }
  return ZEB::MakeObject<CGenericShadingGenerator>(std::move(raster), rasterMatrix, target, device);
}

// The sampler is built from m_raster because the parameter has already been moved from; this
// depends on m_raster being declared before m_sampler. Both refer to the same surface, so what is
// drawn into the raster later is what gets sampled.
CGenericShadingGenerator::CGenericShadingGenerator(ZEB::CObjectPtr<REN::CTransparentSurface> raster,
                                                   const CTransformMatrix& rasterMatrix, REN::ISurface& target,
                                                   const CTransformMatrix& device)
    : m_raster(std::move(raster)),
      m_rasterMatrix(rasterMatrix),
      m_sampler(ZEB::MakeObject<REN::CImageSpanGenerator<REN::CImageAccessor>>(
          &target, m_raster, REN::CImageAccessor(rasterMatrix, device), REN::TImageFlag::eNoClamp)) {}

// Until SetTriangle is called the row range is 0 to -1, and Generate returns nothing.
CGouraudSpanGenerator::CGouraudSpanGenerator(REN::ISurface& target, const DOC::CColorSpace* space)
    : CSpanGenerator(TransformFor(target, space)),
      m_targetComponents(static_cast<int32_t>(target.GetComponents())),
      m_pixelSize(PixelSizeOf(target)) {}

// Converts the colour once per vertex, so that the blending along edges and rows works on target
// components and needs no further conversion. Without a transform the components are zero.
CGouraudSpanGenerator::TCorner CGouraudSpanGenerator::ToCorner(const TVertex& vertex) {
  TCorner corner{vertex.point.x, vertex.point.y, {}};
  std::array<uint8_t, kMaxShadingPixel> pixel{};
  if (m_transform) m_transform->ConvertColor(vertex.color.GetComponents(), pixel.data());
  corner.color.FromBytes(static_cast<int>(m_pixelSize - kLeadingBytes), pixel.data() + kLeadingBytes);
  return corner;
}

void CGouraudSpanGenerator::SetTriangle(const TVertex& a, const TVertex& b, const TVertex& c) {
  m_corners = {ToCorner(a), ToCorner(b), ToCorner(c)};
  // Generate takes the corners as top, middle and bottom, and Cross needs the upper end of an edge
  // first.
  std::ranges::sort(m_corners, {}, &TCorner::y);
  // Rows far outside any raster are cut, so that the row range stays an integer.
  constexpr double kFar = 1 << 30;
  // The range is rounded outwards and serves as a quick test only. For y from 2.3 to 7.6 it is 2
  // to 8, yet Cross accepts just rows 3 to 7.
  m_first = static_cast<int32_t>(std::clamp(std::floor(m_corners[0].y), -kFar, kFar));
  m_last = static_cast<int32_t>(std::clamp(std::ceil(m_corners[2].y), -kFar, kFar));
  // An infinite end makes the range empty, so the triangle paints nothing.
  if (!std::isfinite(m_corners[0].y) || !std::isfinite(m_corners[2].y)) m_last = m_first - 1;
}

bool CGouraudSpanGenerator::Cross(const TCorner& upper, const TCorner& lower, int32_t y, TCrossing& crossing) {
  if (!(std::ceil(upper.y) <= y && y <= std::floor(lower.y))) return false;
  // A nearly horizontal edge gives its upper corner, since dividing by such a small height would
  // make t meaningless.
  if (std::abs(lower.y - upper.y) <= kFlat) {
    crossing = {upper.x, upper.color};
    return true;
  }
  // For an edge from (10, 2) to (30, 6), row 3 gives t = 0.25 and x = 15, and the colour moves 63
  // of 255 of the way.
  const double t = (y - upper.y) / (lower.y - upper.y);
  crossing.x = upper.x + t * (lower.x - upper.x);
  if (t <= 0) {
    crossing.color = upper.color;
  } else if (t >= 1) {
    crossing.color = lower.color;
  } else {
    crossing.color = Between(upper.color, lower.color, static_cast<int64_t>(t * 255));
  }
  return true;
}

// Mesh pixels are written fully opaque, whatever the span's coverage. Targets with neither three
// nor four components get one component, and the pixel size bounds the writes.
void CGouraudSpanGenerator::PutColor(uint8_t* pixel, const REN::CRasterColor& color) const {
  pixel[0] = pixel[1] = 255;
  const int32_t count = m_targetComponents == 3 || m_targetComponents == 4 ? m_targetComponents : 1;
  for (int32_t k = 0; k < count && kLeadingBytes + k < m_pixelSize; ++k) {
    pixel[kLeadingBytes + k] = static_cast<uint8_t>(color.components[k]);
  }
}

std::span<const uint8_t> CGouraudSpanGenerator::Generate(int32_t y, const REN::TSpan& span) {
  if (span.length <= 0 || y < m_first || y > m_last) return {};
  const TCorner& top = m_corners[0];
  const TCorner& middle = m_corners[1];
  const TCorner& bottom = m_corners[2];
  const std::pair<const TCorner*, const TCorner*> edges[] = {{&top, &middle}, {&middle, &bottom}, {&top, &bottom}};
  TCrossing ends[2];
  int found = 0;
  for (const auto& [upper, lower] : edges) {
    if (found < 2 && Cross(*upper, *lower, y, ends[found])) ++found;
  }
  if (found == 0) return {};
  if (found == 1) ends[1] = ends[0];
  // Orders the ends from left to right so that the width below is not negative.
  if (ends[1].x < ends[0].x) std::swap(ends[0], ends[1]);
  const TCrossing& left = ends[0];
  const TCrossing& right = ends[1];
  const double width = right.x - left.x;
  // Interpolation is skipped for equal colours and for a width too small to divide by.
  const bool varies =
      std::abs(width) > kFlat &&
      !std::equal(left.color.components, left.color.components + left.color.count, right.color.components);

  const std::span<uint8_t> pixels = Reserve(span.length * m_pixelSize).first(span.length * m_pixelSize);
  std::ranges::fill(pixels, 0);
  // Rounds outwards to whole pixels and clips to the requested span. Working in double keeps the
  // sum of start and length from overflowing. If nothing overlaps, the loop does not run and the
  // zero pixels are returned.
  const double first = std::max(std::floor(left.x), static_cast<double>(span.x));
  const double last = std::min(std::ceil(right.x), static_cast<double>(span.x) + span.length - 1);
  for (double x = first; x <= last; ++x) {
    uint8_t* pixel = &pixels[static_cast<size_t>(x - span.x) * m_pixelSize];
    if (!varies) {
      PutColor(pixel, left.color);
      continue;
    }
    // Outward rounding puts the end pixels beyond the crossings, which is why k is limited below.
    // For ends at 10.5 and 20.5, x = 10 gives -12 and takes the left colour, x = 15 gives 114 and
    // is blended, and x = 21 gives 267 and takes the right colour.
    const auto k = static_cast<int64_t>((x - left.x) * 255 / width);
    PutColor(pixel, k <= 0 ? left.color : k >= 255 ? right.color : Between(left.color, right.color, k));
  }
  return pixels;
}

}  // namespace PDF
