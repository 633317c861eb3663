// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/geometry/path.h"
#include "render/ren/vertex_source.h"

namespace REN {

// ISO 32000-1, 8.4.3.3 and 8.4.3.4.
enum class TLineCap : uint32_t { Butt = 0, Round = 1, ProjectingSquare = 2 };
enum class TLineJoin : uint32_t { Miter = 0, Round = 1, Bevel = 2 };

// Turns a flattened path into the closed outlines of its stroke, to be filled with the nonzero rule: an open subpath
// becomes one polygon, a closed one two (outer and inner, of opposite orientation). Curve points are ignored. One
// converter serves one pass over its source.
class CStrokeConverter : public IVertexSource {
 public:
  // The source is not owned. The width base is the size of one device pixel: no line is thinner than a quarter of it.
  CStrokeConverter(IVertexSource* source, double widthBase) : m_source(source), m_widthBase(widthBase) {}

  void SetLineWidth(double width);
  void SetMiterLimit(double limit);
  // A cap or join outside its enumeration draws nothing.
  void SetLineCap(TLineCap cap) { m_cap = cap; }
  void SetLineJoin(TLineJoin join) { m_join = join; }

  void Rewind() override;
  bool GetVertex(TVertex& vertex) override;

 private:
  enum class TState { Collecting, HandingOut, Finished };

  // False when the source has ended and nothing is left to stroke.
  bool CollectSubpath();
  void StrokeOpen();
  void StrokeClosed();
  void Finish();
  // The indexes are those of the polyline.
  void AddCap(size_t at, size_t facing);
  void AddJoin(size_t a, size_t b, size_t c);
  // A move when the outline side is new, else a line.
  void Emit(double x, double y);
  void CloseOutlineSide();

  IVertexSource* m_source;
  double m_widthBase;
  double m_width = 1.0;
  double m_miterLimit = 10.0;
  TLineCap m_cap = TLineCap::Butt;
  TLineJoin m_join = TLineJoin::Miter;

  TState m_state = TState::Collecting;
  // A move that ended the previous subpath, to be read first.
  TVertex m_saved;
  bool m_hasSaved = false;
  ZEB::CPath m_polyline;
  ZEB::CPath m_outline;
  size_t m_outputIndex = 0;
  bool m_newSubpath = true;
};

}  // namespace REN
