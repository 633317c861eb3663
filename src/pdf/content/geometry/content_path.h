// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/path.h"
#include "base/geometry/rect.h"
#include "base/geometry/transform_matrix.h"

namespace PDF {

class CContentGenerator;

// Whether the close of the last subpath is written, or left to the painting operator.
enum class TFinalClose : bool { Write, Defer };

// Something recorded that can be written as content.
class CGraphicsResource {
 public:
  virtual ~CGraphicsResource() = default;
  virtual void Write(CContentGenerator& owner, TFinalClose finalClose) = 0;
};

// Records the construction of a path, rectangles as such, until it is known what becomes of it.
class CPath : public CGraphicsResource {
 public:
  void MoveTo(double x, double y);
  // On an empty path these begin at their first point; after a close, where the closed subpath began.
  void LineTo(double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  void AddRect(const CRect& rect) { AddCorners(rect.x1, rect.y1, rect.x2, rect.y2); }
  void AddRectangle(double x, double y, double width, double height) { AddCorners(x, y, x + width, y + height); }
  void Close();
  // Keeps the storage.
  void Clear() { m_points.clear(); }

  bool IsEmpty() const { return m_points.empty(); }
  size_t GetCount() const { return m_points.size(); }
  // Extends `box`, unless that is all zero, by the mapped points, each with a margin of `width`.
  CRect GetBoundingBox(const CTransformMatrix& matrix = {}, double width = 0, CRect box = {}) const;

  // Constructs the path through the generator's operations.
  virtual void Replay(CContentGenerator& generator) const;
  // Appends the subpaths to a path of points; a rectangle becomes a closed subpath of four corners.
  void AppendTo(ZEB::CPath& target) const;
  // Writes the operators as plain text, of which the generator takes no note.
  void Write(CContentGenerator& owner, TFinalClose finalClose) override;
  // Whether the last Write deferred a close.
  bool IsClosedAtEnd() const { return m_closedAtEnd; }

 private:
  enum class TKind : uint8_t { Move, Line, Curve, FirstCorner, Corner };

  struct CPathPoint : CPoint {
    TKind kind;
    bool closes;
  };

  void Append(double x, double y, TKind kind) { m_points.push_back({{x, y}, kind, false}); }
  void OpenSubpath(double x, double y);
  void AddCorners(double x1, double y1, double x2, double y2);
  bool IsRectangleAt(size_t index) const;
  template <class Sink>
  void Walk(Sink& sink) const;

  std::vector<CPathPoint> m_points;
  CPoint m_subpathStart;
  bool m_closedAtEnd = false;
};

}  // namespace PDF
