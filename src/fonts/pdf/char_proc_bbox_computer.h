// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string_view>

#include "base/geometry/path.h"
#include "pdf/content/parser/content_parser.h"

namespace PDF {

// Runs the procedure of a Type 3 glyph and collects the bounds of what it paints. A form counts with its BBox.
class CCharProcBBoxComputer final : public CContentParser {
 public:
  using CContentParser::CContentParser;

  // Always includes the origin.
  const CRect& GetPaintedBox() const { return m_painted; }

  std::unique_ptr<CContentParser> CreateParser(CDocument& document, const ZEB::CStreamPtr& content, const CRect& box,
                                               int rotation) override;

  // The path collects points in user space; the current matrix is applied to its bounds when it is
  // painted.
  void MoveTo(double x, double y) override { m_path.MoveTo(x, y); }
  void LineTo(double x, double y) override { m_path.LineTo(x, y); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    m_path.Bezier3To(x1, y1, x2, y2, x3, y3);
  }
  void Rectangle(double x, double y, double width, double height) override { m_path.AddRectangle(x, y, width, height); }
  void ClosePath() override { m_path.Close(); }
  void StrokePath() override { PaintPath(TPaintSide::Stroke); }
  void FillPath() override { PaintPath(TPaintSide::Fill); }
  // The stroked outline reaches beyond the filled area, so counting the stroke covers both.
  void FillStrokePath() override { PaintPath(TPaintSide::Stroke); }
  // A path that ends without being painted, such as one used just for clipping, leaves no mark on
  // the box.
  void EndPath() override { m_path.Clear(); }

  void InlineImage(const CObjectPtr&) override { PaintImage(); }
  void DoImage(std::string_view) override { PaintImage(); }
  void DoForm(std::string_view name) override;
  void ShowString(std::string_view bytes) override;

 private:
  void PaintPath(TPaintSide side);
  // An image covers the unit square of user space, and the matrix gives it its size: a scale of 20
  // by 10 yields a box of 20 by 10.
  void PaintImage() { Paint({0, 0, 1, 1}, TPaintSide::Fill); }
  void Paint(CRect box, TPaintSide side);
  void Include(const CRect& box);

  // Holds the path under construction; painting or ending it empties it.
  ZEB::CPath m_path;
  // Only grows, in the space that the current matrix leads to.
  CRect m_painted;
};

}  // namespace PDF
