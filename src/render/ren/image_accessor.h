// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>

#include "base/geometry/rect.h"
#include "base/geometry/transform_matrix.h"

// The sampling geometry of the image and pattern span generators: where a device pixel lies in the source raster.
namespace REN {

// Maps device pixels, from their centres, into the pixels of an image or group raster.
class CImageAccessor {
 public:
  // `object` maps the space that `device` maps to device pixels into source pixels.
  CImageAccessor(const CTransformMatrix& object, const CTransformMatrix& device);
  // An image of width x height pixels whose unit square `device` maps to device pixels; source row 0 is the bottom.
  CImageAccessor(uint32_t width, uint32_t height, const CTransformMatrix& device);

  // Source pixels per device pixel, horizontally and vertically.
  void GetScale(double& sx, double& sy) const;
  bool IsRectilinear() const { return m_matrix.IsRectilinear(); }
  // Device pixel to source position.
  const CTransformMatrix& GetMatrix() const { return m_matrix; }
  // The change of the source position for one device pixel to the right.
  PDF::CPoint GetStep() const { return m_step; }

 private:
  PDF::CPoint m_step;
  CTransformMatrix m_matrix;
};

// Maps device pixels into the raster of one pattern cell, which tiles the plane by the pattern's steps (ISO 32000-1,
// 8.7.3.1).
class CPatternAccessor {
 public:
  // `cell` maps cell space to tile-raster pixels, `device` cell space to device pixels; `box` is the cell's BBox.
  CPatternAccessor(const CTransformMatrix& cell, const CTransformMatrix& device, const PDF::CRect& box, double xStep,
                   double yStep);

  // Of the mapping from device pixels into the tile raster: into cell space, then into the raster. A cell drawn at
  // device resolution gives 1 and 1.
  void GetScale(double& sx, double& sy) const;
  bool IsRectilinear() const { return m_matrix.IsRectilinear(); }
  // The tile-raster point of a device point; none when it lies in the gap between two tiles.
  std::optional<PDF::CPoint> Map(double x, double y) const;
  // The tile-raster point, wrapped into the cell but also in a gap.
  PDF::CPoint MapUnchecked(double x, double y) const;
  PDF::CPoint GetStep() const { return {1, 0}; }

 private:
  PDF::CPoint Wrap(double x, double y) const;

  // Device to cell space, the box's origin at (0, 0).
  CTransformMatrix m_matrix;
  // Cell space to tile-raster pixels.
  CTransformMatrix m_cell;
  double m_xStep;
  double m_yStep;
  double m_width;
  double m_height;
};

}  // namespace REN
