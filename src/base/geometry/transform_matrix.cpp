// SPDX-License-Identifier: Apache-2.0
#include "base/geometry/transform_matrix.h"

#include <cmath>
#include <iterator>
#include <numbers>

#include "base/geometry/quadrilateral.h"
#include "base/trace.h"

namespace {

constexpr double kEpsilon = 1e-15;

// In the order of the values 1 to 8.
constexpr CTransformMatrix kOrientations[] = {
    {1, 0, 0, 1, 0, 0},   {-1, 0, 0, 1, 1, 0}, {-1, 0, 0, -1, 1, 1}, {1, 0, 0, -1, 0, 1},
    {0, -1, -1, 0, 1, 1}, {0, -1, 1, 0, 0, 1}, {0, 1, 1, 0, 0, 0},   {0, 1, -1, 0, 1, 0},
};

int NormalizeDegrees(int degrees) { return (degrees % 360 + 360) % 360; }

}  // namespace

CTransformMatrix::CTransformMatrix(int degrees, const PDF::CRect& box) {
  switch (NormalizeDegrees(degrees)) {
    case 90:
      *this = {0, -1, 1, 0, 0, box.x2};
      break;
    case 180:
      *this = {-1, 0, 0, -1, box.x2, box.y2};
      break;
    case 270:
      *this = {0, 1, -1, 0, box.y2, 0};
      break;
  }
}

void CTransformMatrix::Translate(double tx, double ty) {
  e = e + tx * a + ty * c;
  f = f + tx * b + ty * d;
}

void CTransformMatrix::Scale(double sx, double sy) { *this = {a * sx, b * sx, c * sy, d * sy, e, f}; }

void CTransformMatrix::Rotate(int degrees) {
  switch (const int angle = NormalizeDegrees(degrees)) {
    case 0:
      break;
    case 90:
      *this = {c, d, -a, -b, e, f};
      break;
    case 180:
      Scale(-1, -1);
      break;
    case 270:
      *this = {-c, -d, a, b, e, f};
      break;
    default:
      RotateRadians(angle * std::numbers::pi / 180);
  }
}

void CTransformMatrix::RotateRadians(double angle) {
  const double sine = std::sin(angle);
  const double cosine = std::cos(angle);
  *this = {a * cosine + c * sine, b * cosine + d * sine, c * cosine - a * sine, d * cosine - b * sine, e, f};
}

bool CTransformMatrix::Invert() {
  const double determinant = GetDeterminant();
  if (!(std::abs(determinant) > kEpsilon)) {
    ZEB::TraceDebug("CTransformMatrix::Invert", "Determinant to small");
    return false;
  }
  *this = {d / determinant,
           -b / determinant,
           -c / determinant,
           a / determinant,
           (c * f - d * e) / determinant,
           (b * e - a * f) / determinant};
  return true;
}

bool CTransformMatrix::IsRectilinear() const {
  const auto areZero = [](double x, double y) { return std::abs(x) < kEpsilon && std::abs(y) < kEpsilon; };
  const auto areNonZero = [](double x, double y) { return std::abs(x) >= kEpsilon && std::abs(y) >= kEpsilon; };
  return (areNonZero(a, d) && areZero(b, c)) || (areZero(a, d) && areNonZero(b, c));
}

void CTransformMatrix::TransformPoints(std::span<PDF::CPoint> points) const {
  for (PDF::CPoint& point : points) point = Map(point);
}

PDF::CRect CTransformMatrix::TransformRect(const PDF::CRect& rect) const {
  if (IsIdentity()) return rect;
  CQuadrilateral corners(rect);
  corners.Transform(*this);
  return corners.bounds;
}

int CTransformMatrix::GetOrientation() const {
  if (std::abs(b) > std::abs(d)) {
    if (b >= 0) return c < 0 ? 8 : 7;
    return c < 0 ? 5 : 6;
  }
  if (a >= 0) return d >= 0 ? 1 : 4;
  return d >= 0 ? 2 : 3;
}

void CTransformMatrix::SetOrientation(int orientation) {
  const bool isKnown = orientation >= 1 && orientation <= std::ssize(kOrientations);
  *this = isKnown ? kOrientations[orientation - 1] : CTransformMatrix();
}
