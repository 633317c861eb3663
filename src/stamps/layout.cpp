// SPDX-License-Identifier: Apache-2.0
#include "stamps/layout.h"

#include <algorithm>
#include <cmath>

#include "base/geometry/quadrilateral.h"
#include "base/trace.h"
#include "pdf/content/generator/content_generator_ex.h"
#include "pdf/document/page.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

using TAlignment = CSOpText::TAlignment;

// Counts the matrix at the bottom too, so saves can be nested 63 deep.
constexpr size_t kMaxMatrices = 64;
constexpr double kAutomaticBaseSize = 12;
constexpr double kLineHeight = 1.2;
constexpr double kLongSideOfA4 = 842;

// Where a block starts that has `share` of its extent before the anchor, or else of the free room before it.
double PlaceBlock(double anchor, double share, double extent, double stampExtent) {
  // Anchor 100, share 0.5 and extent 40 give 80. Without an anchor, a stamp of 200 gives 0.5 *
  // (200 - 40) = 80 as well. A stamp extent of 0 is not known yet, so there is no free room to
  // share out.
  if (anchor != CSOpText::kNoAnchor) return anchor - share * extent;
  return stampExtent == 0 ? 0 : share * (stampExtent - extent);
}

double GetShareBefore(TAlignment alignment) {
  return alignment == TAlignment::Start ? 0 : alignment == TAlignment::Center ? 0.5 : 1;
}

// The factor by which the interval fits into the stamp; 0 if nothing limits it.
double GetFit(double from, double to, double stampExtent) {
  // At most 1, so text is shrunk but never enlarged. An anchor at 50 in a stamp of 100 puts text
  // 100 wide at 50 to 150: (100 - 50) / 100 = 0.5.
  return stampExtent == 0 || from == to ? 0 : (std::min(stampExtent, to) - std::max(0.0, from)) / (to - from);
}

// Visits the operators of one stamp in their order, tracks the current matrix and grows the extent
// by each shape. It also changes the texts on the way: they get their matrix, their boxes and
// their final font sizes.
class CStampSizeCalculator {
 public:
  CStampSizeCalculator(const CXOStamp& stamp, CDocument& document)
      : m_stamp(stamp), m_ruler(&document, MakeDictionary(), ZEB::MakeObject<ZEB::CMemoryStream>()) {}

  // Starts at the origin, so what lies to the left of it or below it does not count.
  CRect GetExtent() const { return {0, 0, std::ceil(m_extent.x2), std::ceil(m_extent.y2)}; }

  void operator()(const CSOpSave&) {
    if (m_matrices.size() == kMaxMatrices) throw CStampError{u"Failed to layout stamp and calculate its size."};
    m_matrices.push_back(m_matrices.back());
  }
  // The parser pairs it with a save.
  void operator()(const CSOpRestore&) { m_matrices.pop_back(); }
  void operator()(const CSOpTransform& transform) { m_matrices.back().Concat(transform.matrix); }
  void operator()(const CSOpRectangle& rectangle) { AddRect(rectangle.rect); }
  void operator()(const CSOpImage& image) { AddRect(image.rect); }

  void operator()(CSOpText& text) {
    // The matrix stack ends with this calculator, so the text takes its matrix along.
    text.matrix = m_matrices.back();
    m_hasAutomaticSize = false;
    LayOutText(text, 1);
    // The first pass measured spans without a size at the base size. The second shrinks the whole
    // text by the tighter of the two fits, spans with a set size included. A side of 0 sets no
    // limit.
    if (m_hasAutomaticSize) {
      const double x = GetFit(text.box.x1, text.box.x2, m_stamp.width);
      const double y = GetFit(text.box.y1, text.box.y2, m_stamp.height);
      if (x != 0 || y != 0) LayOutText(text, x == 0 ? y : y == 0 ? x : std::min(x, y));
    }
    AddRect(text.box);
  }

 private:
  void AddRect(const CRect& rect) {
    for (const CPoint& corner : CQuadrilateral(rect).points) {
      const CPoint point = m_matrices.back().Map(corner);
      m_extent.Include(point);
      // Only traced: the layout goes on.
      if (point.x < 0 || point.y < 0) ZEB::TraceError(kStamperComponent, "Negative coordinate in stamp.");
    }
  }

  void MeasureSpan(CSOpTextSpan& span, double scale) {
    double& size = span.style.fontSize;
    if (size == CStampTextStyle::kAutomaticSize) {
      // Overwrites the marker in the stamp itself, so the second pass, or another layout of the
      // same stamp, finds a set size and only scales it.
      size = kAutomaticBaseSize;
      m_hasAutomaticSize = true;
    }
    size *= scale;
    m_ruler.SetFont(span.font);
    m_ruler.SetFontSize(size);
    span.box = {0, 0, m_ruler.GetTextWidth(span.text), kLineHeight * size};
  }

  void LayOutText(CSOpText& text, double scale) {
    double width = 0;
    double height = 0;
    for (CSOpTextLine& line : text.lines) {
      line.width = line.height = 0;
      for (CSOpTextSpan& span : line.spans) {
        MeasureSpan(span, scale);
        line.width += span.box.GetWidth();
        line.height = std::max(line.height, span.box.GetHeight());
      }
      width = std::max(width, line.width);
      height += line.height;
    }
    const double x = PlaceBlock(text.anchor.x, GetShareBefore(text.horizontal), width, m_stamp.width);
    // Lines run down while y grows upwards, hence the reversed share: a block 30 high with
    // vertical Start at anchor 100 covers 70 to 100.
    const double y = PlaceBlock(text.anchor.y, 1 - GetShareBefore(text.vertical), height, m_stamp.height);
    text.box = {x, y, x + width, y + height};
  }

  const CXOStamp& m_stamp;
  CContentGeneratorEx m_ruler;
  // Holds one matrix from the start, because every operator but a restore works on the top one.
  std::vector<CTransformMatrix> m_matrices{1};
  CRect m_extent;
  bool m_hasAutomaticSize = false;
};

// With autoOrientation, a page displayed as landscape is stamped as if it were turned by 90
// degrees less: an area of 595 by 842 with rotation 90 gives 0.
int GetEffectiveRotation(const CXOStamp& stamp, const CRect& area, int pageRotation) {
  const int rotation = NormalizeRotation(pageRotation);
  const bool isShownAsLandscape = (area.GetWidth() > area.GetHeight()) == (rotation % 180 == 0);
  return stamp.autoOrientation && rotation % 90 == 0 && isShownAsLandscape ? NormalizeRotation(rotation - 90)
                                                                           : rotation;
}

// A long side of 1191 has a ratio of about 1.41, which ShrinkRelativeToA4 limits to 1; one of 421
// gives 0.5 with either scale.
double GetScale(const CXOStamp& stamp, const CRect& area) {
  const double ratio = std::max(area.GetWidth(), area.GetHeight()) / kLongSideOfA4;
  if (stamp.scale == CXOStamp::TScale::None) return 1;
  return stamp.scale == CXOStamp::TScale::RelativeToA4 ? ratio : std::min(ratio, 1.0);
}

// From the stamp's origin to its opposite corner, once it is turned by about its rotation.
CPoint GetDiagonal(int rotation, double width, double height) {
  // The turn is clockwise: 200 by 50 at 90 degrees gives (50, -200). Other angles count as the
  // nearest quarter turn, so 30 is taken as 0.
  if (rotation > 45 && rotation <= 135) return {height, -width};
  if (rotation > 135 && rotation <= 225) return {-width, -height};
  if (rotation > 225 && rotation <= 315) return {-height, width};
  return {width, height};
}

// The coordinate of the stamp's origin along one side of the displayed page.
double PlaceOrigin(double position, bool isCentered, double diagonal, double pageExtent) {
  if (isCentered) return (pageExtent - diagonal) / 2;
  // The origin is not always the lowest corner. Position 10 with diagonal -200 gives 210, and the
  // stamp covers 10 to 210. Position -10 with diagonal 50 on a page of 842 gives 782, and it ends
  // at 832, 10 before the edge.
  return position >= 0 ? position - std::min(diagonal, 0.0) : pageExtent + position - std::max(diagonal, 0.0);
}

}  // namespace

CRect LayOutStamp(CXOStamp& stamp, CDocument& document) {
  CStampSizeCalculator calculator(stamp, document);
  // One calculator sees all operators in order, since a save or a transform affects those after
  // it.
  for (CStampOperator& operation : stamp.operators) std::visit(calculator, operation);
  return calculator.GetExtent();
}

CTransformMatrix GetPlacementMatrix(const CXOStamp& stamp, const CRect& area, int pageRotation) {
  const int rotation = GetEffectiveRotation(stamp, area, pageRotation);
  const double scale = GetScale(stamp, area);
  const CPoint diagonal = GetDiagonal(stamp.rotation, stamp.width * scale, stamp.height * scale);
  // At 90 and 270 degrees the displayed width is the height of the area.
  const bool isSideways = rotation % 180 != 0;

  CTransformMatrix matrix;
  if (rotation % 90 == 0) {
    // The corner that is displayed at the lower left.
    const CPoint corner = CQuadrilateral(area).points[rotation / 90];
    matrix.Translate(corner.x, corner.y);
    matrix.Rotate(rotation);
    matrix.Translate(PlaceOrigin(stamp.position.x * scale, stamp.isCentered, diagonal.x,
                                 isSideways ? area.GetHeight() : area.GetWidth()),
                     PlaceOrigin(stamp.position.y * scale, stamp.isInMiddle, diagonal.y,
                                 isSideways ? area.GetWidth() : area.GetHeight()));
  } else {
    // Other page rotations have no corner to start from: position and centering are ignored.
    matrix.Rotate(rotation);
  }
  // The step added last acts first on a point of the stamp: it is scaled, turned about the stamp's
  // origin, and only then moved into place. The diagonal and the position were therefore scaled
  // beforehand.
  matrix.Rotate(-(stamp.rotation % 360));
  matrix.Scale(scale, scale);
  return matrix;
}

}  // namespace PDF
