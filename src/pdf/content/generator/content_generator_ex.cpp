// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/generator/content_generator_ex.h"

#include <cmath>
#include <utility>

#include "base/trace.h"
#include "color/spaces/color_space.h"
#include "fonts/pdf/font.h"
#include "pdf/document/document.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

using DOC::TColorSpaceFamily;

constexpr std::string_view kStateComponent = "PDF GS";
// The entries of an ExtGState that the generator also writes as operators.
constexpr std::string_view kOperatorKeys[] = {"LW", "LC", "LJ", "ML", "D", "RI", "FL"};

// Tighter than the text tolerance because matrix entries multiply coordinates: an error of 1e-4 in
// a scale moves a point at x = 1000 by 0.1, one of 1e-6 by just 0.001.
constexpr double kMatrixTolerance = 1e-6;
constexpr double kTextTolerance = 0.0001;
constexpr int kLineMoveDigits = 6;

bool IsNear(double value, double other, double tolerance = kTextTolerance) {
  return std::abs(value - other) < tolerance;
}

// Compares the scale, rotation and skew but not the offset. That separates a text line that has
// merely moved from one that needs a whole new matrix.
bool HaveSameAxes(const CTransformMatrix& m, const CTransformMatrix& n, double tolerance = kTextTolerance) {
  return IsNear(m.a, n.a, tolerance) && IsNear(m.b, n.b, tolerance) && IsNear(m.c, n.c, tolerance) &&
         IsNear(m.d, n.d, tolerance);
}

bool IsNear(const CTransformMatrix& m, const CTransformMatrix& n, double tolerance = kTextTolerance) {
  return HaveSameAxes(m, n, tolerance) && IsNear(m.e, n.e, tolerance) && IsNear(m.f, n.f, tolerance);
}

// Makes the written value the wanted one, and tells whether that changed it.
template <class T>
bool Update(T& written, const T& wanted) {
  if (written == wanted) [[likely]] {
    return false;
  }
  written = wanted;
  return true;
}

// A move in user space as the operands of Td; nothing if the line has no area.
std::optional<CPoint> ToLineSpace(CPoint move, const CTransformMatrix& line) {
  // Td operands count in the line's own axes, so a move in user space has to be mapped back
  // through them. With a line scaled by 2, a move of 10 becomes an operand of 5.
  if (HaveSameAxes(line, {})) return move;
  // A zero scale yields infinity or NaN here instead of nothing; the range test in WriteLineMove
  // turns both into a text matrix.
  if (IsNear(line.b, 0) && IsNear(line.c, 0)) return CPoint(move.x / line.a, move.y / line.d);
  CTransformMatrix inverse(line.a, line.b, line.c, line.d, 0, 0);
  if (!inverse.Invert()) return std::nullopt;
  return inverse.MapVector(move);
}

}  // namespace

// Delegates with a null dictionary and then points m_resources at the caller's object. The
// generator keeps that pointer and uses it at each flush, so the resources must outlive it.
CContentGeneratorEx::CContentGeneratorEx(CDocument* document, CResources& resources, const ZEB::CStreamPtr& output)
    : CContentGeneratorEx(document, CObjectPtr(), output) {
  m_resources = &resources;
}

// The limits are computed from m_compliance, and members are initialized in the order of their
// declaration, so m_compliance has to stay declared ahead of them. Without a document a default
// identification is used.
CContentGeneratorEx::CContentGeneratorEx(CDocument* document, const CObjectPtr& resourceDictionary,
                                         const ZEB::CStreamPtr& output)
    : CContentGenerator(output),
      m_document(document),
      m_ownResources(resourceDictionary),
      m_resources(&m_ownResources),
      m_compliance(document ? document->GetPDFAIdentification() : CCompliance()),
      m_limitsEnabled(m_compliance.isPdfA),
      m_limits(m_compliance.part == 1 ? TNumberLimits::PdfA1 : TNumberLimits::General),
      m_wanted(document),
      m_written(document) {}

// The choice about transparency applies to the written state alone; the wanted one is made
// undefined with No in either case.
void CContentGeneratorEx::InvalidateState(TKeepTransparency keepTransparency) {
  m_written.SetUndefined(keepTransparency);
  m_wanted.SetUndefined(TKeepTransparency::No);
}

// Compares the wanted state with the written one and writes operators for the differences. The
// setters of this class can therefore just record values, and a value that is changed and changed
// back before the next flush costs nothing. The order of the steps matters: matrices surround the
// soft mask, and graphics state comes before the text object is opened.
void CContentGeneratorEx::FlushState(TFlush purpose) {
  if (purpose != TFlush::Text) EndText();
  SettleClose();

  // A soft mask lies in the coordinates that are current when it is set.
  if (m_wanted.softMask == m_written.softMask && !m_lateMatrix.IsIdentity()) {
    // With no new mask to go between them, both matrices can be written as one operator. The
    // exchange resets the late one to identity, so its own flush further down finds nothing to do.
    m_earlyMatrix.Concat(std::exchange(m_lateMatrix, {}));
  }
  FlushMatrix(m_earlyMatrix);
  FlushOverprint();
  FlushTransparency();
  FlushMatrix(m_lateMatrix);
  FlushLineParameters();
  FlushColor(TPaintSide::Stroke);
  FlushColor(TPaintSide::Fill);
  FlushKnockout();

  // BeginText flushes once more for graphics, which writes the font and the text parameters ahead
  // of the text object. The two calls below then find them up to date; they do their work when the
  // text object was already open.
  if (purpose == TFlush::Text && !IsTextObjectOpen()) BeginText();
  FlushFont();
  FlushTextParameters(purpose);
  if (purpose == TFlush::Text) FlushTextPosition();
}

void CContentGeneratorEx::FlushMatrix(CTransformMatrix& pending) {
  // A matrix this close to identity stays pending and is not cleared. Small changes thus add up
  // instead of getting lost: three shifts of 4e-7 joined in one pending matrix make 1.2e-6, which
  // is written.
  if (IsNear(pending, {}, kMatrixTolerance)) return;
  // The matrix enters the wanted ctm at the moment it is written, so ctm never includes what is
  // still pending.
  m_wanted.ctm.Concat(pending);
  // Writing cm ends an open text object, and the text matrix goes with it. The question has to be
  // asked before the call, while the object is still open. The flag makes BeginText keep the
  // wanted matrices and FlushTextPosition write them again.
  if (IsTextObjectOpen()) m_textMatrixLost = true;
  CContentGenerator::ConcatMatrix(std::exchange(pending, {}));
}

void CContentGeneratorEx::WriteNewExtGState(std::string_view name) {
  // The base class would write an empty name as an operand, so a state that got no resource name
  // has to be stopped here.
  if (!name.empty()) CContentGenerator::SetExtGState(name);
}

void CContentGeneratorEx::FlushOverprint() {
  // The results are added, not joined with ||, because each Update must run: a short circuit would
  // leave later values unrecorded, and the next flush would write the same state again.
  if (Update(m_written.stroke.overprint, m_wanted.stroke.overprint) +
      Update(m_written.fill.overprint, m_wanted.fill.overprint) +
      Update(m_written.overprintMode, m_wanted.overprintMode)) {
    WriteNewExtGState(m_resources->GetOverprintState(m_document, m_wanted.fill.overprint, m_wanted.stroke.overprint,
                                                     m_wanted.overprintMode));
  }
}

void CContentGeneratorEx::FlushTransparency() {
  // As with overprint, the sum makes each Update run. A change in one of the five values writes a
  // state that carries them all.
  if (Update(m_written.fill.alpha, m_wanted.fill.alpha) + Update(m_written.stroke.alpha, m_wanted.stroke.alpha) +
      Update(m_written.alphaIsShape, m_wanted.alphaIsShape) + Update(m_written.blendMode, m_wanted.blendMode) +
      Update(m_written.softMask, m_wanted.softMask)) {
    WriteNewExtGState(m_resources->GetTransparencyState(m_document, m_wanted.fill.alpha, m_wanted.stroke.alpha,
                                                        GetBlendModeName(m_wanted.blendMode), m_wanted.alphaIsShape,
                                                        m_wanted.softMask));
  }
}

void CContentGeneratorEx::FlushLineParameters() {
  const CGraphicsState& wanted = m_wanted;
  if (Update(m_written.lineWidth, wanted.lineWidth)) CContentGenerator::SetLineWidth(wanted.lineWidth);
  if (Update(m_written.lineCap, wanted.lineCap)) CContentGenerator::SetLineCap(wanted.lineCap);
  if (Update(m_written.lineJoin, wanted.lineJoin)) CContentGenerator::SetLineJoin(wanted.lineJoin);
  if (Update(m_written.miterLimit, wanted.miterLimit)) CContentGenerator::SetMiterLimit(wanted.miterLimit);
  if (Update(m_written.dash, wanted.dash)) CContentGenerator::SetDash(wanted.dash.GetLengths(), wanted.dash.phase);
  if (Update(m_written.renderingIntent, wanted.renderingIntent)) {
    CContentGenerator::SetRenderingIntent(GetRenderingIntentName(wanted.renderingIntent));
  }
  if (Update(m_written.flatness, wanted.flatness)) CContentGenerator::SetFlatness(wanted.flatness);
}

void CContentGeneratorEx::FlushColor(TPaintSide side) {
  // A side that was switched to a device space without a colour has that space's initial colour,
  // black. The four components serve each family: gray takes 0, RGB takes 0 0 0 and CMYK takes 0 0
  // 0 1.
  if (const std::optional<TColorSpaceFamily> family = m_owedColors[static_cast<size_t>(side)]) {
    SetDeviceColor(*family, {0, 0, 0, 1}, side);
  }

  const CPaint& wanted = m_wanted.GetPaint(side);
  CPaint& written = m_written.GetPaint(side);
  // Kept apart from the sum below because the space itself is written again just when it changed;
  // a new colour or pattern in the same space needs no such operator.
  const bool isNewSpace = Update(written.colorSpace, wanted.colorSpace);
  if (isNewSpace + Update(written.color, wanted.color) + Update(written.pattern, wanted.pattern) == 0) return;
  if (!wanted.colorSpace) return;

  CColorSpace& space = *wanted.colorSpace;
  // The device operators select the space and set the colour in one step, so no separate operator
  // for the space is needed.
  if (DOC::IsDeviceFamily(space.GetFamily())) return SetDeviceColor(space.GetFamily(), wanted.color, side);
  if (isNewSpace) WriteColorSpace(space, side);
  // A space without components takes no numbers, so a colour left over from an earlier space must
  // not be written in front of the pattern name.
  const DOC::CColor color = space.GetComponentCount() > 0 ? wanted.color : DOC::CColor();
  if (wanted.pattern) {
    SetColorN(color, m_resources->AddPattern(m_document, wanted.pattern), side);
  } else if (color.IsSet()) {
    SetColorN(color, {}, side);
  }
}

void CContentGeneratorEx::WriteColorSpace(CColorSpace& space, TPaintSide side) {
  // A pattern space without a base has no parameters and can be selected by its predefined name.
  // One with a base needs an entry in the resources.
  if (space.GetFamily() == TColorSpaceFamily::ePattern && !space.GetBaseColorSpace()) {
    return SetColorSpace("Pattern", side);
  }
  space.GetObject().Flush();
  const std::string name = m_resources->AddColorSpace(m_document, space.GetObject());
  if (!name.empty()) SetColorSpace(name, side);
}

void CContentGeneratorEx::FlushKnockout() {
  // Text knockout may not change inside a text object. The test for one comes first so that Update
  // does not run then; the difference stays and a later flush outside text writes it.
  if (IsTextObjectOpen() || !Update(m_written.textKnockout, m_wanted.textKnockout)) return;
  WriteNewExtGState(
      m_resources->AddExtGState(m_document, MakeDictionary({{"TK", MakeBoolean(m_wanted.textKnockout)}})));
}

void CContentGeneratorEx::FlushFont() {
  // A null font means that none is tracked, as after SetFontByName, whose operator has already
  // been written and must stand.
  if (!m_wanted.font) return;
  if (Update(m_written.font, m_wanted.font) + Update(m_written.fontSize, m_wanted.fontSize) == 0) return;
  const CObjectPtr& dictionary = m_wanted.font->GetObject();
  dictionary.Flush();
  CContentGenerator::SetFont(m_resources->AddFont(m_document, dictionary), m_wanted.fontSize);
}

void CContentGeneratorEx::FlushTextParameters(TFlush purpose) {
  const CGraphicsState& wanted = m_wanted;
  if (Update(m_written.charSpacing, wanted.charSpacing)) CContentGenerator::SetCharSpacing(wanted.charSpacing);
  if (Update(m_written.wordSpacing, wanted.wordSpacing)) CContentGenerator::SetWordSpacing(wanted.wordSpacing);
  if (Update(m_written.horizontalScaling, wanted.horizontalScaling)) {
    constexpr double kPercent = 100;
    // The state holds a factor, but the limits apply to the percentage that is written. A factor
    // of 1.2 is checked as 120, divided back to 1.2, and multiplied by 100 again in the base
    // class.
    CContentGenerator::SetHorizontalScaling(LimitedScaling(wanted.horizontalScaling * kPercent) / kPercent);
  }
  // Leading has no effect on shown strings, so it is written just for this purpose, which
  // SaveGraphicsState uses. The purpose is tested first so that the exchange does not record a
  // leading that a reader has not been given.
  if (purpose == TFlush::GraphicsAndLeading &&
      std::abs(std::exchange(m_written.leading, wanted.leading) - wanted.leading) > kTextTolerance) {
    CContentGenerator::SetTextLeading(wanted.leading);
  }
  if (Update(m_written.textRenderingMode, wanted.textRenderingMode)) {
    CContentGenerator::SetTextRenderingMode(wanted.textRenderingMode);
  }
  if (Update(m_written.textRise, wanted.textRise)) CContentGenerator::SetTextRise(wanted.textRise);
}

void CContentGeneratorEx::FlushTextPosition() {
  // Both flags are consumed here. If neither was set, the text simply goes on where the pen stands
  // and no operator is needed.
  const bool lineStarted = std::exchange(m_lineStarted, false);
  const bool matrixLost = std::exchange(m_textMatrixLost, false);
  if (!matrixLost && !lineStarted) return;
  if (matrixLost || !HaveSameAxes(m_wanted.textLineMatrix, m_written.textLineMatrix)) {
    // This is the pen's matrix, not the line's: after a text object was lost in the middle of a
    // line, the text has to continue at the pen. On a freshly started line the two are equal.
    WriteTextMatrix(m_wanted.textMatrix);
  } else if (!IsNear(m_wanted.textLineMatrix, m_written.textLineMatrix)) {
    // The written line starts where the digits put it, so that their rounding does not add up over many moves.
    if (const std::optional<CPoint> move = WriteLineMove()) {
      // Td moves along the line's axes, so the written move is mapped through them: with a scale
      // of 2, a written x of 5 adds 10 to e.
      CTransformMatrix line = m_written.textLineMatrix;
      line.e += move->x * line.a + move->y * line.c;
      line.f += move->x * line.b + move->y * line.d;
      m_written.textMatrix = m_written.textLineMatrix = line;
      m_penUntracked = false;
      return;
    }
  } else if (m_penUntracked || !IsNear(m_wanted.textMatrix, m_written.textMatrix)) {
    // The new line starts where the written one does, but the pen has moved on or its place is
    // unknown. An empty move brings it back to the start of the line.
    WriteText("0 0 Td\n");
  } else {
    return;
  }
  // Tm sets the text matrix and the line matrix to the same value, and the empty move leaves them
  // equal as well.
  m_written.textMatrix = m_written.textLineMatrix = m_wanted.textMatrix;
  m_penUntracked = false;
}

// Returns the move as a reader will see it, in the line's axes. Returns nothing if it wrote a text
// matrix instead, which the caller then records.
std::optional<CPoint> CContentGeneratorEx::WriteLineMove() {
  const CTransformMatrix& line = m_wanted.textLineMatrix;
  const std::optional<CPoint> move =
      ToLineSpace({line.e - m_written.textLineMatrix.e, line.f - m_written.textLineMatrix.f}, line);
  const double limit = m_limits == TNumberLimits::PdfA1 ? kPdfA1NumberLimit : kLargestNumber;
  // The comparison is written in the negative so that NaN fails it too, not just values that are
  // too large.
  if (!move || !(std::abs(move->x) <= limit && std::abs(move->y) <= limit)) {
    WriteTextMatrix(line);
    return std::nullopt;
  }

  const bool goesStraightDown = IsNear(move->x, 0) && move->y < -kTextTolerance;
  // T* moves down by the leading a reader already has. The move reported is that leading, not the
  // wanted distance, which may differ by up to the tolerance.
  if (goesStraightDown && IsNear(move->y, -m_written.leading)) {
    WriteText("T*\n");
    return CPoint(0, -m_written.leading);
  }

  // The default precision of -1 gives 6 digits. A precision of 4 is kept, and one of 10 is cut to
  // 6. The same number caps the decimals.
  const int digits = GetPrecision() > 0 ? std::min(GetPrecision(), kLineMoveDigits) : kLineMoveDigits;
  CPoint written(WriteNumber(goesStraightDown ? 0 : move->x, digits, digits), 0);
  WriteText(" ");
  written.y = WriteNumber(move->y, digits, digits);
  WriteText(goesStraightDown ? " TD\n" : " Td\n");
  if (goesStraightDown) m_wanted.leading = m_written.leading = -written.y;
  return written;
}

void CContentGeneratorEx::WriteTextMatrix(const CTransformMatrix& matrix) {
  CTransformMatrix limited = matrix;
  for (double* value : {&limited.a, &limited.b, &limited.c, &limited.d, &limited.e, &limited.f})
    *value = Limited(*value);
  // The base method writes at once; the one of this class would merely record the matrix as wanted
  // and start a new line.
  CContentGenerator::SetTextMatrix(limited);
}

// A scaling beyond the reals of PDF/A-1 is written in whole percents. That changes it by less than 1/65534 of itself
// and moves nothing else, so it is not a move to report. A scaling that is a whole percent, as one copied from content
// or chosen to cover a box, would otherwise count as moved by what its conversion from a factor adds.
double CContentGeneratorEx::LimitedScaling(double percent) const {
  if (m_limitsEnabled && !IsWithinLimits(percent, m_limits) && IsWithinLimits(percent, TNumberLimits::General)) {
    return std::round(percent);
  }
  return Limited(percent);
}

double CContentGeneratorEx::Limited(double value) const {
  // Documents that do not claim PDF/A keep their numbers as they are.
  if (!m_limitsEnabled) return value;
  return FitOperandToLimits(value, m_limits, m_document ? m_document->GetErrorContext() : nullptr);
}

void CContentGeneratorEx::SaveGraphicsState() {
  // After this flush the wanted and the written state agree, so one saved copy can stand for both
  // when it is restored. That is why the leading must be written here as well.
  FlushState(TFlush::GraphicsAndLeading);
  m_savedStates.push_back(m_wanted);
  CContentGenerator::SaveGraphicsState();
}

void CContentGeneratorEx::RestoreGraphicsState() {
  EndText();
  if (!m_savedStates.empty()) {
    // The copy has to come before the move, which empties the saved state.
    m_wanted = m_savedStates.back();
    m_written = std::move(m_savedStates.back());
    m_savedStates.pop_back();
  }
  // Matrices still pending belong to the level that ends here. Kept, they would be applied to
  // content outside it.
  m_earlyMatrix = m_lateMatrix = {};
  m_textMatrixLost = false;
  CContentGenerator::RestoreGraphicsState();
}

void CContentGeneratorEx::ResumeState(const CGraphicsState& state, const CTransformMatrix& matrix) {
  // The given matrix is absolute, while cm multiplies what is already there, so the current matrix
  // is divided out: going from a scale of 2 to one of 6 leaves a pending scale of 3. A matrix
  // without an inverse leaves the pending one unchanged. Colours, overprint and transparency are
  // not taken over from the state.
  if (CTransformMatrix restored = m_wanted.ctm; restored.Invert()) m_lateMatrix = matrix * restored;
  if (state.font) m_wanted.SetFont(*state.font);
  m_wanted.fontSize = state.fontSize;
  m_wanted.charSpacing = state.charSpacing;
  m_wanted.wordSpacing = state.wordSpacing;
  m_wanted.horizontalScaling = state.horizontalScaling;
  m_wanted.leading = state.leading;
  m_wanted.textRenderingMode = state.textRenderingMode;
  m_wanted.textRise = state.textRise;
  m_wanted.lineWidth = state.lineWidth;
  m_wanted.lineCap = state.lineCap;
  m_wanted.lineJoin = state.lineJoin;
  m_wanted.miterLimit = state.miterLimit;
  m_wanted.dash = state.dash;
  m_wanted.renderingIntent = state.renderingIntent;
  m_wanted.flatness = state.flatness;
}

void CContentGeneratorEx::SetGraphicsStateParameter(std::string_view key, const CObjectPtr& value) {
  if (key == "Font" && value.IsArray()) {
    ZEB::TraceDebug("CContentGeneratorEx::SetGraphicsStateParameter", "The entry 'Font' (%s) is not implemented",
                    value[0].GetName());
    m_wanted.fontSize = value[1].GetRealValue();
  }
  if (key == "SMask" && value.IsDictionary()) ZEB::TraceError(kStateComponent, "SMask not supported.");
  // Without a dash array the entry gives the phase only; the lengths stay as they are.
  if (key == "D" && value.IsArray() && !value[0].IsArray()) {
    m_wanted.dash.phase = value[1].GetRealValue();
    return;
  }
  m_wanted.SetParameter(key, value, kStateComponent);
}

void CContentGeneratorEx::SetExtGState(std::string_view name) {
  const CObjectPtr dictionary = m_resources->GetExtGState(name);
  for (const auto& [key, value] : dictionary.Entries()) {
    if (std::ranges::find(kOperatorKeys, key) == std::end(kOperatorKeys)) continue;
    // Recorded on both sides, since the gs operator below puts these values into effect. In the
    // wanted state alone they would be written twice; in the written state alone the next flush
    // would undo them.
    m_wanted.SetParameter(key, value, kStateComponent);
    m_written.SetParameter(key, value, kStateComponent);
  }
  // A soft mask is fixed in the coordinates current at the gs operator, so pending matrices must
  // be written before it.
  if (dictionary["SMask"].IsDictionary()) FlushState();
  // The dictionary replaces the font a reader has. Forgetting the written one makes the next flush
  // select the wanted font again.
  if (dictionary["Font"]) m_written.font = nullptr;
  CContentGenerator::SetExtGState(name);
}

void CContentGeneratorEx::SetStrokeColor(const DOC::CColor& color, const CObjectPtr& pattern) {
  m_wanted.stroke.color = color;
  // A null pattern is stored too: it clears an earlier one, so that FlushColor writes a plain
  // colour again.
  m_wanted.stroke.pattern = pattern;
}

void CContentGeneratorEx::SetFillColor(const DOC::CColor& color, const CObjectPtr& pattern) {
  m_wanted.fill.color = color;
  m_wanted.fill.pattern = pattern;
}

void CContentGeneratorEx::SelectDeviceColorSpace(TColorSpaceFamily family, TPaintSide side) {
  // Nothing is written yet. FlushColor pays the debt with black unless a colour operator of the
  // same side comes first; families that are not a device's are ignored.
  if (DOC::IsDeviceFamily(family)) m_owedColors[static_cast<size_t>(side)] = family;
}

bool CContentGeneratorEx::MoveTo(double x, double y) {
  // State operators may not stand between the construction of a path and its painting. State is
  // therefore flushed before the first segment, and changes made while the path is open wait until
  // a later flush.
  if (!IsPathOpen()) FlushState();
  return CContentGenerator::MoveTo(x, y);
}

bool CContentGeneratorEx::Rectangle(double x, double y, double width, double height) {
  if (!IsPathOpen()) FlushState();
  return CContentGenerator::Rectangle(x, y, width, height);
}

bool CContentGeneratorEx::PaintShading(std::string_view name) {
  FlushState();
  return CContentGenerator::PaintShading(name);
}

void CContentGeneratorEx::DoXObject(std::string_view name) {
  FlushState();
  CContentGenerator::DoXObject(name);
}

void CContentGeneratorEx::DoXObject(const CObjectPtr& xObject) {
  FlushState();
  xObject.Flush();
  const std::string name = m_resources->AddXObject(m_document, xObject);
  if (!name.empty()) CContentGenerator::DoXObject(name);
}

void CContentGeneratorEx::DrawXObject(const CObjectPtr& xObject, double x, double y, double scaleX, double scaleY,
                                      int orientation) {
  CTransformMatrix placement;
  placement.SetOrientation(orientation);
  // The orientation is applied first, then the scale and the offset, so x, y and the scales refer
  // to the object as already turned.
  placement.Multiply(CTransformMatrix(scaleX, 0, 0, scaleY, x, y));
  // An object that needs no placement is drawn directly, without saving and restoring the state
  // around it.
  if (placement.IsIdentity()) return DoXObject(xObject);
  FlushState();
  SaveGraphicsState();
  ConcatMatrix(placement);
  DoXObject(xObject);
  RestoreGraphicsState();
}

void CContentGeneratorEx::WriteInlineImage(const CObjectPtr& dictionary, ZEB::CStreamPtr data) {
  // The length entry of inline images exists from PDF 2.0 on, so it is removed for earlier
  // versions. Either way the dictionary that was passed in is changed.
  if (m_compliance.GetVersion() < CVersion{2, 0}) {
    dictionary.DeleteEntry("L");
  } else {
    // The length has to be known before the dictionary is written, so data of unknown length is
    // first copied into memory. Null data becomes an empty stream with a length of 0.
    if (!data || data->GetLength() == ZEB::kUnknownLength) {
      const ZEB::CStreamPtr measured = ZEB::MakeObject<ZEB::CMemoryStream>();
      if (data) ZEB::CopyAll(data, measured);
      data = measured;
    }
    dictionary.AddEntry("L", MakeInteger(data->GetLength()));
  }
  FlushState();
  CContentGenerator::WriteInlineImage(dictionary, data);
}

void CContentGeneratorEx::SetFont(CFont* font) {
  if (font) m_wanted.SetFont(*font);
}

void CContentGeneratorEx::SetFontByName(std::string_view name, double size) {
  // With just a name there are no widths to follow the pen with. Null on both sides keeps
  // FlushFont from writing another font, and ShowText marks the pen as untracked.
  m_wanted.font = m_written.font = nullptr;
  m_wanted.fontSize = m_written.fontSize = size;
  CContentGenerator::SetFont(name, size);
}

void CContentGeneratorEx::BeginText() {
  FlushState();
  // A new text object starts at identity. The wanted matrices are reset to match, except when a cm
  // ended the previous object in the middle of text: then they still say where to go on.
  if (!m_textMatrixLost) m_wanted.textMatrix = m_wanted.textLineMatrix = {};
  m_written.textMatrix = m_written.textLineMatrix = {};
  m_lineStarted = m_penUntracked = false;
  CContentGenerator::BeginText();
}

void CContentGeneratorEx::ResumeText(const CTransformMatrix& textMatrix, const CTransformMatrix& lineMatrix) {
  BeginText();
  m_wanted.textMatrix = textMatrix;
  m_wanted.textLineMatrix = lineMatrix;
  // A new text object already has the identity matrix, so a flag is needed just for another one;
  // the next text flush then writes it.
  m_textMatrixLost = !textMatrix.IsIdentity();
}

CTransformMatrix& CContentGeneratorEx::EditLine() {
  if (!IsTextObjectOpen()) {
    // A line set from outside a text object starts from identity, not from a matrix left over from
    // an interrupted one. Callers must follow their edit with StartLine, without which it is not
    // flushed.
    m_textMatrixLost = false;
    BeginText();
  }
  return m_wanted.textLineMatrix;
}

void CContentGeneratorEx::StartLine() {
  m_wanted.textMatrix = m_wanted.textLineMatrix;
  m_lineStarted = true;
}

void CContentGeneratorEx::SetTextMatrix(const CTransformMatrix& matrix) {
  // Without the copy, EditLine could open a text object and reset that matrix before the
  // assignment reads it.
  const CTransformMatrix line = matrix;  // It may be one of the state's own.
  EditLine() = line;
  StartLine();
}

void CContentGeneratorEx::SetTextPosition(double x, double y) {
  CTransformMatrix& line = EditLine();
  line.e = x;
  line.f = y;
  StartLine();
}

void CContentGeneratorEx::MoveTextPosition(double dx, double dy) {
  const CTransformMatrix& line = EditLine();
  // The distance is added to the offset as it is, not along the line's axes. On a line scaled by
  // 2, a dx of 5 raises e by 5, which WriteLineMove later writes as 2.5.
  SetTextPosition(line.e + dx, line.f + dy);
}

void CContentGeneratorEx::MoveTextLine(double tx, double ty) {
  EditLine().Translate(tx, ty);
  StartLine();
}

void CContentGeneratorEx::MovePen(double distance) {
  m_wanted.AdvanceText(distance);
  // Showing text has moved a reader's pen by the same distance, so both sides advance and no
  // positioning operator results.
  m_written.textMatrix = m_wanted.textMatrix;
}

void CContentGeneratorEx::ShowText(std::string_view bytes) {
  FlushState(TFlush::Text);
  CContentGenerator::ShowText(bytes);
  // Without a font the advance is unknown and the matrices still show the old pen position. The
  // flag makes the next line start write a move even if they look equal.
  m_penUntracked = !m_wanted.font;
  if (m_wanted.font) MovePen(m_wanted.GetStringAdvance(bytes));
}

void CContentGeneratorEx::ShowTextArray(TOperands elements) {
  FlushState(TFlush::Text);
  CContentGenerator::ShowTextArray(elements);
  m_penUntracked = !m_wanted.font;
  if (!m_wanted.font) return;
  double distance = 0;
  for (const CContentOperand& element : elements) {
    // Strings advance by their widths and numbers by their adjustment. The sum moves the pen once,
    // after the whole array, however many TJ operators it was split into.
    distance +=
        element.IsString() ? m_wanted.GetStringAdvance(element.text) : m_wanted.GetAdjustmentAdvance(element.real);
  }
  MovePen(distance);
}

}  // namespace PDF
