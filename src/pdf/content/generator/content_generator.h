// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "color/spaces/color_space_family.h"
#include "pdf/content/content_operand.h"
#include "pdf/content/graphics_state.h"

namespace PDF {

class CGenerator;

// Writes a content stream, one operator for each call. It knows just enough to keep the content well-formed: an
// operator that may not stand in a path or a text object ends that first, and one that needs either is dropped without.
class CContentGenerator {
 public:
  static constexpr int kDefaultPrecision = -1;

  explicit CContentGenerator(const ZEB::CStreamPtr& output);
  CContentGenerator(const CContentGenerator&) = delete;
  CContentGenerator& operator=(const CContentGenerator&) = delete;
  // Finishes, but cannot tell whether that worked.
  virtual ~CContentGenerator();

  // Ends what is open, flushes the output and releases it. Later calls write nothing. False if anything was lost.
  bool Finish();

  // The significant digits of numbers.
  int GetPrecision() const { return m_precision; }
  void SetPrecision(int digits) { m_precision = digits; }
  bool IsPathOpen() const { return m_pathOpen; }
  bool IsTextObjectOpen() const { return m_textOpen; }

  // Paths. False where a path would have to be open and is not. A close and a clip are written with what follows them.

  virtual bool MoveTo(double x, double y);
  virtual bool LineTo(double x, double y);
  virtual bool CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  virtual bool Rectangle(double x, double y, double width, double height);
  virtual bool ClosePath();
  // Counter-clockwise from the rightmost point, and not closed.
  bool AppendCircle(double cx, double cy, double radius);
  bool Clip();
  // Both hold until they are changed.
  void SetClipEvenOdd(bool evenOdd) { m_clipEvenOdd = evenOdd; }
  void SetFillEvenOdd(bool evenOdd) { m_fillEvenOdd = evenOdd; }
  bool EndPath();
  bool FillPath();
  bool StrokePath();
  bool FillStrokePath();

  // Graphics state.

  void SaveGraphicsState();
  void RestoreGraphicsState();
  void ConcatMatrix(const CTransformMatrix& matrix);
  void SetLineWidth(double width) { WriteOperator({width}, "w\n"); }
  void SetLineCap(int cap);
  void SetLineJoin(int join);
  void SetMiterLimit(double limit) { WriteOperator({limit}, "M\n"); }
  void SetDash(std::span<const double> lengths, double phase);
  // The operators that name something write nothing for a null name (one without data); an empty name is written.
  void SetRenderingIntent(std::string_view name) {
    if (name.data()) WriteNamed(name, "ri\n");
  }
  void SetFlatness(double flatness) { WriteOperator({flatness}, "i\n"); }
  void SetExtGState(std::string_view name) {
    if (name.data()) WriteNamed(name, "gs\n");
  }

  // Colour.

  // Writes nothing for a family that is not a device's.
  void SetDeviceColor(DOC::TColorSpaceFamily family, const DOC::CColor& color, TPaintSide side);
  void SetColorSpace(std::string_view name, TPaintSide side);
  void SetStrokeColorSpace(std::string_view name) { SetColorSpace(name, TPaintSide::Stroke); }
  void SetFillColorSpace(std::string_view name) { SetColorSpace(name, TPaintSide::Fill); }
  void SetColorN(const DOC::CColor& color, TPatternName pattern, TPaintSide side);
  void SetStrokeColorN(const DOC::CColor& color, TPatternName pattern = {}) {
    SetColorN(color, pattern, TPaintSide::Stroke);
  }
  void SetFillColorN(const DOC::CColor& color, TPatternName pattern = {}) {
    SetColorN(color, pattern, TPaintSide::Fill);
  }

  // Shadings, XObjects and inline images. A shading ends the path and the text object also for a null name, which it
  // then does not write; a null XObject name writes nothing and ends nothing.

  bool PaintShading(std::string_view name);
  void DoXObject(std::string_view name);
  // Writes the entries and the data as they are.
  void WriteInlineImage(const CObjectPtr& dictionary, const ZEB::CStreamPtr& data);

  // Text.

  void BeginText();
  void EndText();
  void SetCharSpacing(double spacing) { WriteOperator({spacing}, "Tc\n"); }
  void SetWordSpacing(double spacing) { WriteOperator({spacing}, "Tw\n"); }
  // 1 is the normal width.
  void SetHorizontalScaling(double scaling) { WriteOperator({scaling * 100}, "Tz\n"); }
  void SetTextLeading(double leading) { WriteOperator({leading}, "TL\n"); }
  void SetTextRise(double rise) { WriteOperator({rise}, "Ts\n"); }
  void SetFont(std::string_view name, double size);
  void SetTextRenderingMode(int mode) { WriteOperator({static_cast<double>(mode)}, "Tr\n"); }
  void MoveTextPosition(double dx, double dy) { WriteOperator({dx, dy}, "Td\n"); }
  void SetTextMatrix(const CTransformMatrix& m) { WriteOperator({m.a, m.b, m.c, m.d, m.e, m.f}, "Tm\n"); }
  void ShowText(std::string_view bytes);
  // An array longer than the limit is shown by several TJ operators in a row, which set the text alike.
  void ShowTextArray(TOperands elements);
  // The elements of one TJ array, at least 2; none by default.
  void SetTextArrayLimit(size_t elements) { m_textArrayLimit = std::max<size_t>(elements, 2); }

  // Type 3 glyphs.

  void SetCharWidth(double wx, double wy) { WriteOperator({wx, wy}, "d0\n"); }
  void SetCacheDevice(double wx, double wy, double llx, double lly, double urx, double ury) {
    WriteOperator({wx, wy, llx, lly, urx, ury}, "d1\n");
  }

  // Marked content.

  void BeginMarkedContent(std::string_view tag, TOperands properties = {});
  void BeginMarkedContent(std::string_view tag, const CObjectPtr& properties);
  void MarkPoint(std::string_view tag, TOperands properties = {});
  void MarkPoint(std::string_view tag, const CObjectPtr& properties);
  void EndMarkedContent() { WriteText("EMC\n"); }

  // A string operand alone, and bytes as they are.
  void WriteString(std::string_view bytes);
  void WriteText(std::string_view text);

 protected:
  // Returns the value that a reader of the written digits gets.
  double WriteNumber(double value, int digits, int decimals);
  void WriteInteger(int64_t value);
  void SettleClose();

  // The device space that each side was switched to without a colour. Any colour operator of that side settles it.
  std::array<std::optional<DOC::TColorSpaceFamily>, 2> m_owedColors;

 private:
  void WriteChar(char c);
  void WriteName(std::string_view name);
  void WriteNumber(double value);
  void WriteOperator(std::initializer_list<double> operands, std::string_view op);
  void WriteNamed(std::string_view name, std::string_view op);
  void WriteComponents(std::span<const double> components);
  void WriteMarkedContent(std::string_view tag, TOperands properties);
  // The tag and the properties as a dictionary or array, then the operator; the tag alone without properties.
  void WriteMarkedContent(std::string_view tag, const CObjectPtr& properties, std::string_view withProperties,
                          std::string_view withoutProperties);
  void StartSubpath();
  bool Paint(std::string_view op);
  void EndGraphicsObject();

  std::unique_ptr<CGenerator> m_writer;  // Null once finished.
  bool m_failed = false;
  int m_precision = kDefaultPrecision;
  size_t m_textArrayLimit = SIZE_MAX;

  CPoint m_currentPoint;
  CPoint m_subpathStart;
  bool m_pathOpen = false;
  bool m_closeOwed = false;
  bool m_clipOwed = false;
  bool m_fillEvenOdd = false;
  bool m_clipEvenOdd = false;
  bool m_textOpen = false;
};

}  // namespace PDF
