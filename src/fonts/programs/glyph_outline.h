// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "fonts/programs/font_program.h"

namespace PDF {

struct GlyphPoint {
  double x = 0;
  double y = 0;

  bool operator==(const GlyphPoint&) const = default;
  friend GlyphPoint operator+(GlyphPoint a, GlyphPoint b) { return {a.x + b.x, a.y + b.y}; }
  friend GlyphPoint operator-(GlyphPoint a, GlyphPoint b) { return {a.x - b.x, a.y - b.y}; }
  friend GlyphPoint operator*(double factor, GlyphPoint a) { return {factor * a.x, factor * a.y}; }
};

// The curve a0 + a1 t + a2 t^2 + a3 t^3.
struct CubicCoefficients {
  GlyphPoint a0, a1, a2, a3;
};

struct LineSegment {
  GlyphPoint from, to;
};

// The parameters of the common point on the first and on the second line.
struct LineIntersection {
  double s, t;
};

// The shape of a glyph, in glyph space: a path, or a compound of other glyphs.
class CFontProgram::COutline {
 public:
  virtual ~COutline() = default;

  // Exactly one of the two is not null.
  virtual const CPath* AsPath() const { return nullptr; }
  virtual const CCompound* AsCompound() const { return nullptr; }

  // How far the shape is to be moved to the right; 0 for charstrings.
  double GetHorizontalOffset() const { return m_horizontalOffset; }

 protected:
  explicit COutline(double horizontalOffset) : m_horizontalOffset(horizontalOffset) {}

 private:
  double m_horizontalOffset;
};

// Contours of lines and cubic curves, with the stem hints that touch their points.
class CFontProgram::CPath final : public COutline {
 public:
  static constexpr uint32_t kNoZone = 0xFFFFFFFF;

  // Both control points of a curve and its end point are of the kind Curve.
  enum class PointKind : uint8_t { Move = 0, Line = 1, Curve = 3 };

  struct Point : GlyphPoint {
    PointKind kind = PointKind::Move;
    bool closesContour = false;
    uint32_t verticalZone = kNoZone;
    uint32_t horizontalZone = kNoZone;
  };

  struct Zone {
    static constexpr uint32_t kOff = 0x1;
    static constexpr uint32_t kHorizontal = 0x4;
    static constexpr uint32_t kVertical = 0x8;
    static constexpr uint32_t kBottomGhost = 0x10;
    static constexpr uint32_t kTopGhost = 0x20;

    double position;
    double width;
    uint32_t flags;
  };

  explicit CPath(double horizontalOffset = 0) : COutline(horizontalOffset) {}

  const CPath* AsPath() const override { return this; }
  std::span<const Point> GetPoints() const { return m_points; }
  std::span<const Zone> GetZones() const { return m_zones; }

  // Empties the path and reserves room; the path still grows as needed.
  void Allocate(size_t points, size_t zones = 0);
  // The point is tied to the first zone, of those switched on, that has an edge through it.
  void AddPoint(double x, double y, PointKind kind);
  void CloseContour();
  // Takes the last three points as start, control point and end of a quadratic curve.
  void ConvertLastQuadraticToCubic();

  void AddZone(const Zone& zone) { m_zones.push_back(zone); }
  // One bit per zone, most significant first; a clear bit switches its zone off.
  void ApplyHintMask(std::span<const uint8_t> mask);

 private:
  std::vector<Point> m_points;
  std::vector<Zone> m_zones;
};

// Other glyphs, each placed by a matrix.
class CFontProgram::CCompound final : public COutline {
 public:
  struct Component {
    uint32_t glyph;
    std::array<double, 6> matrix;
  };

  explicit CCompound(std::vector<Component> components, double horizontalOffset = 0)
      : COutline(horizontalOffset), m_components(std::move(components)) {}

  const CCompound* AsCompound() const override { return this; }
  std::span<const Component> GetComponents() const { return m_components; }

 private:
  std::vector<Component> m_components;
};

}  // namespace PDF
