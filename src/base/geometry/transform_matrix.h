// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <span>

#include "base/geometry/rect.h"

// The matrix [a b c d e f] of ISO 32000-1, 8.3.3: (x, y) maps to (a x + c y + e, b x + d y + f).
struct CTransformMatrix {
  constexpr CTransformMatrix() = default;
  constexpr CTransformMatrix(double newA, double newB, double newC, double newD, double newE, double newF)
      : a(newA), b(newB), c(newC), d(newD), e(newE), f(newF) {}
  // Turns a page box that starts at the origin clockwise and back into the positive quadrant. The identity unless the
  // angle is a multiple of 90.
  CTransformMatrix(int degrees, const PDF::CRect& box);

  // The first applies first.
  friend constexpr CTransformMatrix operator*(const CTransformMatrix& m, const CTransformMatrix& n) {
    return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d,       m.c * n.a + m.d * n.c,
            m.c * n.b + m.d * n.d, m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
  }
  bool operator==(const CTransformMatrix&) const = default;

  // The other matrix applies after this one.
  void Multiply(const CTransformMatrix& after) { *this = *this * after; }
  // The other matrix applies before this one, as with the operator cm. So do the next four.
  void Concat(const CTransformMatrix& before) { *this = before * *this; }
  void Translate(double tx, double ty);
  void Scale(double sx, double sy);
  // Counter-clockwise; multiples of 90 degrees are exact.
  void Rotate(int degrees);
  void RotateRadians(double angle);

  // False, with the matrix unchanged, when it is singular or nearly so.
  bool Invert();

  constexpr double GetDeterminant() const { return a * d - b * c; }
  bool IsIdentity() const { return *this == CTransformMatrix(); }
  // Whether the axes map onto the axes.
  bool IsRectilinear() const;

  constexpr PDF::CPoint Map(PDF::CPoint p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // Without the translation.
  constexpr PDF::CPoint MapVector(PDF::CPoint v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  void TransformPoints(std::span<PDF::CPoint> points) const;
  // The bounds of the mapped rectangle.
  [[nodiscard]] PDF::CRect TransformRect(const PDF::CRect& rect) const;

  // The values 1 to 8 of the TIFF tag Orientation, as matrices that map the unit square onto itself. Any other value
  // sets the identity.
  int GetOrientation() const;
  void SetOrientation(int orientation);

  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double e = 0;
  double f = 0;
};
