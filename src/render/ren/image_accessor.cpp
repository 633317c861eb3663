// SPDX-License-Identifier: Apache-2.0
#include "render/ren/image_accessor.h"

#include <algorithm>
#include <cmath>

namespace REN {

namespace {

// Computes where a device pixel falls in a source raster, by matrices built once in the
// constructors and only read afterwards. In a matrix product the left factor applies first, so
// both accessors start from the inverted device matrix. An image position then follows from one
// matrix, while a pattern position is first wrapped by the steps in box-relative cell space and
// only then taken into the tile raster.
constexpr CTransformMatrix Translation(double x, double y) { return {1, 0, 0, 1, x, y}; }

CTransformMatrix Inverse(CTransformMatrix matrix) {
  matrix.Invert();
  return matrix;
}

void ScaleOf(const CTransformMatrix& m, double& sx, double& sy) {
  // The larger coefficient of each source axis counts, so a quarter turn, where a and d are 0,
  // still gives a usable scale.
  sx = std::max(std::abs(m.a), std::abs(m.c));
  sy = std::max(std::abs(m.b), std::abs(m.d));
}

// t - floor(t / step) * step, by the step's size: a negative step tiles the same way.
double WrapInto(double t, double step) {
  const double size = std::abs(step);
  // A zero, infinite or NaN step cannot tile, so the position stays unwrapped and nothing is
  // divided by it.
  if (!(size > 0) || !std::isfinite(size)) return t;
  const double quotient = std::floor(t / size);
  // Flooring rather than truncating keeps negative positions in range: t = -3 with step 10 has
  // quotient -1 and gives 7.
  return quotient == 0 ? t : t - quotient * size;
}

}  // namespace

CImageAccessor::CImageAccessor(const CTransformMatrix& object, const CTransformMatrix& device)
    : m_matrix(Translation(0.5, 0.5) * Inverse(device) * object) {
  m_step = {m_matrix.a, m_matrix.b};
}

CImageAccessor::CImageAccessor(uint32_t width, uint32_t height, const CTransformMatrix& device)
    : CImageAccessor(CTransformMatrix(width, 0, 0, height, 0, 0), device) {}

void CImageAccessor::GetScale(double& sx, double& sy) const { ScaleOf(m_matrix, sx, sy); }

CPatternAccessor::CPatternAccessor(const CTransformMatrix& cell, const CTransformMatrix& device, const PDF::CRect& box,
                                   double xStep, double yStep)
    : m_matrix(Inverse(device) * Translation(-box.x1, -box.y1)),
      m_cell(Translation(box.x1, box.y1) * cell),
      m_xStep(xStep),
      m_yStep(yStep),
      m_width(box.x2 - box.x1),
      m_height(box.y2 - box.y1) {}

void CPatternAccessor::GetScale(double& sx, double& sy) const { ScaleOf(m_matrix * m_cell, sx, sy); }

PDF::CPoint CPatternAccessor::Wrap(double x, double y) const {
  const PDF::CPoint point = m_matrix.Map({x, y});
  return {WrapInto(point.x, m_xStep), WrapInto(point.y, m_yStep)};
}

std::optional<PDF::CPoint> CPatternAccessor::Map(double x, double y) const {
  const PDF::CPoint point = Wrap(x, y);
  // The wrapped position lies within one step, so it exceeds the box only where the step is
  // larger: a box 8 wide with step 10 leaves a gap between 8 and 10.
  if (point.x > m_width || point.y > m_height) return std::nullopt;
  return m_cell.Map(point);
}

PDF::CPoint CPatternAccessor::MapUnchecked(double x, double y) const { return m_cell.Map(Wrap(x, y)); }

}  // namespace REN
