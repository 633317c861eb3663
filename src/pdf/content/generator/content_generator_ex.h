// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pdf/content/generator/content_generator.h"
#include "pdf/content/number_limits.h"
#include "pdf/document/resources.h"
#include "pdf/objects/compliance.h"

namespace PDF {

// What the values of a text are.
enum class TTextKind { Unicode, Codes };

// The units of the character at `position`: a surrogate pair of Unicode text is one character of two.
size_t GetCharacterLength(std::u16string_view text, size_t position, TTextKind kind);

// What a flush prepares for. Text opens a text object and positions the pen; the others end a text object.
enum class TFlush { Graphics, GraphicsAndLeading, Text };

// A content writer that tracks the graphics state. Its setters write nothing: before an operator that depends on the
// state, it writes what differs from the state that the content has so far. It also enters what it names into the
// resources. The colour operators that take names or a family are the base's, and bypass the tracking.
class CContentGeneratorEx : public CContentGenerator {
 public:
  // The document, which may be null, is the one that the content is for. The resources must outlive the generator.
  CContentGeneratorEx(CDocument* document, CResources& resources, const ZEB::CStreamPtr& output);
  CContentGeneratorEx(CDocument* document, const CObjectPtr& resourceDictionary, const ZEB::CStreamPtr& output);

  CDocument* GetDocument() const { return m_document; }
  CResources& GetResources() const { return *m_resources; }
  // The state that the next operator will have, but for the matrices that GetCurrentMatrix adds.
  const CGraphicsState& GetState() const { return m_wanted; }
  CTransformMatrix GetCurrentMatrix() const { return m_lateMatrix * m_earlyMatrix * m_wanted.ctm; }
  // Whether text matrices and the horizontal scaling are clamped. At first they are for a PDF/A document.
  void SetNumberLimitsEnabled(bool enabled) { m_limitsEnabled = enabled; }

  void FlushState(TFlush purpose = TFlush::Graphics);
  // For content that inherits an unknown state: whatever is set from now on is written.
  void InvalidateState(TKeepTransparency keepTransparency = TKeepTransparency::No);

  // Graphics state.

  void SaveGraphicsState();
  void RestoreGraphicsState();
  // After a restore: takes the matrix, the line and text parameters and the font of `state` again, `matrix` being its
  // current matrix, so that the operators that follow write what they need of them. Colours, and what only an
  // ExtGState sets, stay as restored.
  void ResumeState(const CGraphicsState& state, const CTransformMatrix& matrix);
  void ConcatMatrix(const CTransformMatrix& matrix) { m_lateMatrix.Concat(matrix); }
  void SetLineWidth(double width) { m_wanted.lineWidth = width; }
  void SetLineCap(int cap) { m_wanted.lineCap = cap; }
  void SetLineJoin(int join) { m_wanted.lineJoin = join; }
  void SetMiterLimit(double limit) { m_wanted.miterLimit = std::max(limit, 1.0); }
  void SetDash(std::span<const double> lengths, double phase) { m_wanted.dash = {lengths, phase}; }
  void SetDash(const CDashPattern& dash) { m_wanted.dash = dash; }
  void SetFlatness(double flatness) { m_wanted.flatness = flatness; }
  void SetRenderingIntent(std::string_view name) { m_wanted.SetRenderingIntent(name); }
  void SetStrokeAlpha(double alpha) { m_wanted.stroke.alpha = alpha; }
  void SetFillAlpha(double alpha) { m_wanted.fill.alpha = alpha; }
  // One entry of an ExtGState. Font sets the size only.
  void SetGraphicsStateParameter(std::string_view key, const CObjectPtr& value);
  // Writes gs at once, for an ExtGState that is among the resources.
  void SetExtGState(std::string_view name);

  // Colour. The spaces are those of the generator's document.

  using CContentGenerator::SetFillColorSpace;
  using CContentGenerator::SetStrokeColorSpace;
  void SetStrokeColorSpace(CColorSpace* space) { m_wanted.stroke.colorSpace = space; }
  void SetFillColorSpace(CColorSpace* space) { m_wanted.fill.colorSpace = space; }
  void SetStrokeColor(const DOC::CColor& color, const CObjectPtr& pattern = {});
  void SetFillColor(const DOC::CColor& color, const CObjectPtr& pattern = {});
  // For those who write colours through the base: stands for cs or CS with a device space. The next flush writes that
  // space's black, unless a colour or a space has been written for the side by then.
  void SelectDeviceColorSpace(DOC::TColorSpaceFamily family, TPaintSide side);

  // Painting.

  bool MoveTo(double x, double y) override;
  bool Rectangle(double x, double y, double width, double height) override;
  bool PaintShading(std::string_view name);
  void DoXObject(std::string_view name);
  // Writes the object to its file and enters it into the resources.
  void DoXObject(const CObjectPtr& xObject);
  // An image is turned and mirrored inside the box as its TIFF or Exif orientation (1 to 8) asks.
  void DrawXObject(const CObjectPtr& xObject, double x, double y, double scaleX, double scaleY, int orientation = 1);
  // Sets the dictionary's L entry for PDF 2.0, and removes it for earlier versions.
  void WriteInlineImage(const CObjectPtr& dictionary, ZEB::CStreamPtr data);

  // Text state. A null font changes nothing.

  void SetFont(CFont* font);
  // For a font whose dictionary is not complete yet, as one whose copy is still being made: the font is written at
  // once, by its name, and the text it shows is not measured.
  void SetFontByName(std::string_view name, double size);
  void SetFontSize(double size) { m_wanted.fontSize = size; }
  void SetCharSpacing(double spacing) { m_wanted.charSpacing = spacing; }
  void SetWordSpacing(double spacing) { m_wanted.wordSpacing = spacing; }
  void SetHorizontalScaling(double scaling) { m_wanted.horizontalScaling = scaling; }
  void SetTextLeading(double leading) { m_wanted.leading = leading; }
  void SetTextRenderingMode(int mode) { m_wanted.textRenderingMode = mode; }
  void SetTextRise(double rise) { m_wanted.textRise = rise; }

  // Text position. Each of the four setters starts a line, and a text object if none is open.

  void BeginText();
  // Begins a text object that goes on where an earlier one had to be ended.
  void ResumeText(const CTransformMatrix& textMatrix, const CTransformMatrix& lineMatrix);
  void SetTextMatrix(const CTransformMatrix& matrix);
  void SetTextPosition(double x, double y);
  // From the start of the line, in user space.
  void MoveTextPosition(double dx, double dy);
  // The same in text space, as Td does it.
  void MoveTextLine(double tx, double ty);
  // Writes Tm at once, within the number limits.
  void WriteTextMatrix(const CTransformMatrix& matrix);

  // Text that is encoded already.

  void ShowText(std::string_view bytes);
  void ShowTextArray(TOperands elements);

  // New text. A character that the font lacks becomes a bullet, a space or a question mark, and the result false. A
  // font with a compound font behind it gives way to its sibling for each code page, also while measuring. Advances
  // are one for each character, in text space.

  double GetTextWidth(std::u16string_view text, TTextKind kind = TTextKind::Unicode);
  bool MeasureText(std::u16string_view text, std::span<double> advances, TTextKind kind = TTextKind::Unicode);
  bool ShowTextUnicode(std::u16string_view text, std::span<const double> desiredAdvances = {},
                       TTextKind kind = TTextKind::Unicode);
  // The same in the current font alone.
  bool MeasureTextRun(std::u16string_view text, std::span<double> advances, TTextKind kind = TTextKind::Unicode);
  bool ShowTextRun(std::u16string_view text, std::span<const double> desiredAdvances = {},
                   TTextKind kind = TTextKind::Unicode);

 private:
  struct CShownGlyph;

  void FlushMatrix(CTransformMatrix& pending);
  void FlushOverprint();
  void FlushTransparency();
  void FlushLineParameters();
  void FlushColor(TPaintSide side);
  void WriteColorSpace(CColorSpace& space, TPaintSide side);
  void FlushKnockout();
  void FlushFont();
  void FlushTextParameters(TFlush purpose);
  void FlushTextPosition();
  // The move as a reader of the content makes it; nothing when a text matrix was written instead.
  std::optional<CPoint> WriteLineMove();
  void WriteNewExtGState(std::string_view name);
  // The value within the numbers of the document's level, when the limits are enabled; a clamp is reported.
  double Limited(double value) const;
  // The same for a horizontal scaling in percent.
  double LimitedScaling(double percent) const;
  CTransformMatrix& EditLine();
  void StartLine();
  void MovePen(double distance);

  template <class Handler>
  bool ForEachCodePageRun(std::u16string_view text, Handler handle);
  void WriteStrings(std::string_view bytes, std::span<const CShownGlyph> glyphs);
  double WriteSpacedGlyphs(std::string_view bytes, std::span<const CShownGlyph> glyphs);

  CDocument* m_document;
  CResources m_ownResources;
  CResources* m_resources;
  CCompliance m_compliance;
  bool m_limitsEnabled = false;
  TNumberLimits m_limits = TNumberLimits::General;

  CGraphicsState m_wanted;
  CGraphicsState m_written;
  std::vector<CGraphicsState> m_savedStates;
  // Transformations that are still to be written: before a new soft mask is set, and after.
  CTransformMatrix m_earlyMatrix;
  CTransformMatrix m_lateMatrix;

  bool m_textMatrixLost = false;  // The text object was interrupted, and the next text needs a Tm.
  bool m_lineStarted = false;     // A line was started since the last text.
  bool m_penUntracked = false;    // Text was shown in a font that the content inherits.
};

}  // namespace PDF
