// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/geometry/content_path.h"

#include <cmath>
#include <string>

#include "base/format.h"
#include "pdf/content/generator/content_generator.h"

namespace PDF {
namespace {

// Takes the place of a generator, and collects the operators as text.
struct CPathText {
  void MoveTo(double x, double y) { text += ZEB::FormatA("%f %f m\n", x, y); }
  void LineTo(double x, double y) { text += ZEB::FormatA("%f %f l\n", x, y); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    text += ZEB::FormatA("%f %f %f %f %f %f c\n", x1, y1, x2, y2, x3, y3);
  }
  void Rectangle(double x, double y, double width, double height) {
    text += ZEB::FormatA("%f %f %f %f re\n", x, y, width, height);
  }
  void ClosePath() { text += kClose; }

  // Write looks for this at the end of the text to recognise a final close.
  static constexpr std::string_view kClose = "h\n";
  std::string text;
};

// Takes the place of a generator, and builds a path of points.
struct CPathPoints {
  void MoveTo(double x, double y) { path.MoveTo(x, y); }
  void LineTo(double x, double y) { path.LineTo(x, y); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    path.Bezier3To(x1, y1, x2, y2, x3, y3);
  }
  void Rectangle(double x, double y, double width, double height) { path.AddRectangle(x, y, width, height); }
  void ClosePath() { path.Close(); }

  ZEB::CPath& path;
};

}  // namespace

void CPath::MoveTo(double x, double y) {
  // Kept for OpenSubpath, which returns here when drawing goes on after a close.
  m_subpathStart = {x, y};
  Append(x, y, TKind::Move);
}

// Makes sure that a line or curve has a current point. An empty path starts at the given point.
// After a close, the pen is back at the start of the closed subpath, so a move to it is added: a
// subpath from (0, 0), closed and followed by LineTo(5, 5), goes on with a move to (0, 0) and a
// line to (5, 5).
void CPath::OpenSubpath(double x, double y) {
  if (m_points.empty()) {
    MoveTo(x, y);
  } else if (m_points.back().closes) {
    MoveTo(m_subpathStart.x, m_subpathStart.y);
  }
}

void CPath::LineTo(double x, double y) {
  OpenSubpath(x, y);
  Append(x, y, TKind::Line);
}

void CPath::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  OpenSubpath(x1, y1);
  // A curve is three points in a row of the same kind; Walk takes them together and relies on none
  // being alone.
  Append(x1, y1, TKind::Curve);
  Append(x2, y2, TKind::Curve);
  Append(x3, y3, TKind::Curve);
}

void CPath::AddCorners(double x1, double y1, double x2, double y2) {
  m_subpathStart = {x1, y1};
  // IsRectangleAt compares neighbouring corners, so it depends on this order around the box.
  Append(x1, y1, TKind::FirstCorner);
  Append(x2, y1, TKind::Corner);
  Append(x2, y2, TKind::Corner);
  Append(x1, y2, TKind::Corner);
  Close();
}

void CPath::Close() {
  // Closing is a flag on the last point, so closing twice changes nothing, and an empty path stays
  // empty.
  if (!m_points.empty()) m_points.back().closes = true;
}

// Only coordinates that are no numbers keep four corners from being one.
bool CPath::IsRectangleAt(size_t index) const {
  const CPathPoint* p = &m_points[index];
  // The kind is tested first: only a FirstCorner is sure to have three more points behind it.
  return p[0].kind == TKind::FirstCorner && p[0].x == p[3].x && p[0].y == p[1].y && p[2].x == p[1].x &&
         p[2].y == p[3].y;
}

template <class Sink>
void CPath::Walk(Sink& sink) const {
  for (size_t i = 0; i < m_points.size(); ++i) {
    const CPathPoint* p = &m_points[i];
    if (IsRectangleAt(i)) {
      // Width and height keep their sign: corners (10, 10) and (4, 2) give 10 10 -6 -8.
      sink.Rectangle(p[0].x, p[0].y, p[2].x - p[0].x, p[2].y - p[0].y);
      i += 3;
      // Skips the close below, since a rectangle operator closes its own subpath.
      continue;
    }
    if (p->kind == TKind::Curve) {
      sink.CurveTo(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
      i += 2;
    } else if (p->kind == TKind::Move || p->kind == TKind::FirstCorner) {
      // A first corner gets here only if its four points failed the rectangle test; the other
      // three then follow as lines, and the last one's flag closes them.
      sink.MoveTo(p->x, p->y);
    } else {
      sink.LineTo(p->x, p->y);
    }
    if (m_points[i].closes) sink.ClosePath();
  }
}

void CPath::Replay(CContentGenerator& generator) const { Walk(generator); }

void CPath::AppendTo(ZEB::CPath& target) const {
  CPathPoints sink{target};
  Walk(sink);
}

void CPath::Write(CContentGenerator& owner, TFinalClose finalClose) {
  CPathText sink;
  Walk(sink);
  std::string_view text = sink.text;
  // A path that ends in a rectangle has no close operator at the end, so nothing is deferred for
  // it.
  m_closedAtEnd = finalClose == TFinalClose::Defer && text.ends_with(CPathText::kClose);
  if (m_closedAtEnd) text.remove_suffix(CPathText::kClose.size());
  owner.WriteText(text);
}

CRect CPath::GetBoundingBox(const CTransformMatrix& matrix, double width, CRect box) const {
  if (m_points.empty()) return box;
  // A default box means that there is none yet; without this its origin would be included in the
  // result.
  if (box == CRect()) box = CRect::EmptyBounds();
  const CPoint reach = matrix.MapVector({width, width});
  // Mirroring makes the mapped width negative, so its size is taken: scaling by 2 and -3 turns a
  // width of 1 into margins of 2 and 3.
  const CPoint margin(std::abs(reach.x), std::abs(reach.y));
  // Control points of curves count too, so the box may be larger than the curve itself.
  for (const CPathPoint& point : m_points) {
    const CPoint mapped = matrix.Map(point);
    box.Include({mapped.x - margin.x, mapped.y - margin.y});
    box.Include({mapped.x + margin.x, mapped.y + margin.y});
  }
  return box;
}

}  // namespace PDF
