// SPDX-License-Identifier: Apache-2.0
#include "render/pdfdoc/content_stream_parser.h"

#include <algorithm>
#include <array>

#include "base/trace.h"
#include "color/images/image.h"
#include "fonts/formats/encodings/encoding.h"
#include "fonts/pdf/font.h"
#include "pdf/content/parser/content_reader.h"
#include "pdf/content/parser/operator_table.h"
#include "pdf/document/document.h"
#include "pdf/objects/error.h"

namespace PDFDOC {
namespace {

using PDF::CContentOperand;
using PDF::Token;
using Category = PDF::TOperatorCategory;

// Turns a content stream into calls on IGraphicsOperators. The base class reads operators and
// hands them to ExecuteOperator, which first lets PrepareOperator mend missing text objects and
// paths, then checks operands and sends the operator to the handler of its category. Handlers
// return the operands used, an array counting as one, or the stop value from Fail. Graphics state,
// text matrices, path and marked-content visibility live here between operators, while the current
// matrix is kept by the callbacks. At the end of input, ParseOperators closes whatever the content
// left open.
constexpr std::string_view kTraceComponent = "doc pdf";
constexpr int32_t kLastLineStyle = 2;
constexpr int32_t kLastRenderingMode = 7;
constexpr double kMaxFlatness = 100;
constexpr int kShadingPatternType = 2;
constexpr double kThousandth = 0.001;

Category CategoryOf(Token op) { return PDF::kOperators[static_cast<size_t>(op)].category; }

// The fewest operands of an operator, an array counting as one.
size_t MinimumOperands(Token op) {
  // The dash operator takes an array and a phase. The colour operators listed report 0 because
  // their count depends on the current space, which their handlers check.
  switch (op) {
    case Token::d:
      return 2;
    case Token::SC:
    case Token::SCN:
    case Token::sc:
    case Token::scn:
    case Token::BI:
    case Token::ID:
    case Token::EI:
      return 0;
    default:
      return PDF::kOperators[static_cast<size_t>(op)].operandCount;
  }
}

// ISO 32000-1, 8.5.3.1, Table 60: what each painting operator does.
struct TPainting {
  Token op;
  bool closes;
  bool fill;
  bool stroke;
  TFillRule rule;
};

// Every painting operator needs a row: ExecutePathOperator dereferences the result of its search
// without testing it.
constexpr TPainting kPaintings[] = {
    {Token::S, false, false, true, TFillRule::NonZero},     {Token::s, true, false, true, TFillRule::NonZero},
    {Token::f, false, true, false, TFillRule::NonZero},     {Token::F, false, true, false, TFillRule::NonZero},
    {Token::fStar, false, true, false, TFillRule::EvenOdd}, {Token::B, false, true, true, TFillRule::NonZero},
    {Token::BStar, false, true, true, TFillRule::EvenOdd},  {Token::b, true, true, true, TFillRule::NonZero},
    {Token::bStar, true, true, true, TFillRule::EvenOdd},   {Token::n, false, false, false, TFillRule::NonZero},
};

bool IsType3(PDF::CFont& font) { return font.GetFontProgramFormat() == PDF::FontFormat::Type3; }

}  // namespace

CContentStreamParser::CContentStreamParser(PDF::CDocument& document, const ZEB::CStreamPtr& content,
                                           const PDF::CResources& resources, const CGraphicsState* initialState,
                                           TColored colored, const CTransformMatrix& initialMatrix)
    : CContentParserBase(document, content),
      m_resources(resources.GetObject()),
      m_state(initialState ? *initialState : CGraphicsState(document)),
      m_colored(colored) {
  if (m_state.compositing.softMask) m_state.compositing.softMaskMatrix.Concat(initialMatrix);
  m_stack.reserve(4);
  // The bottom entry keeps the initial state. Start reads it back for each run, and Q does not pop
  // it.
  m_stack.push_back(m_state);
  m_depth = 1;
  // Stands in for both paints when the content is uncoloured.
  m_uncoloredPaint.colorSpace = document.GetDeviceColorSpace(DOC::TColorSpaceFamily::eDeviceGray);
  m_uncoloredPaint.color = GetInitialColor(m_uncoloredPaint.colorSpace);
}

bool CContentStreamParser::Parse(IGraphicsOperators& callbacks, uint32_t flags) {
  m_callbacks = &callbacks;
  m_flags = flags;
  // Empty content counts as success and makes no callback, not even EndContent.
  if (!GetScanner().Rewind() || GetReader().Peek().empty()) return true;

  Start();
  for (;;) {
    const Token result = ParseOperators();
    if (result == Token::EndOfInput) return true;
    if (result == Token::Invalid) return false;
  }
}

void CContentStreamParser::Start() {
  CContentParserBase::Start();
  m_state = m_stack[0];
  // Only the bottom entry outlives a run, so the parser can be run again from the same initial
  // state.
  m_stack.erase(m_stack.begin() + 1, m_stack.end());
  m_depth = 1;
  m_inText = false;
  m_lineMatrix = m_textMatrix = CTransformMatrix();
  m_clipPending = false;
  m_path.Clear();
  // One visible entry stays at the bottom, so there is an entry to read outside marked content
  // too.
  m_visibility.assign(1, 1);
  m_ended = false;
}

// After the input ends, each call closes one open thing and returns the matching token, as if the
// content had held it. Content ending after q q BT thus yields ET, Q, Q and then EndOfInput.
PDF::Token CContentStreamParser::ParseOperators() {
  if (!m_ended) {
    const Token result = CContentParserBase::ParseOperators();
    if (result != Token::EndOfInput) return result;
    // Remembered because several calls may follow before everything is closed, and they must not
    // read the input again.
    m_ended = true;
  }
  if (m_inText) {
    Report(PDF_E_ENDTEXT);
    m_inText = false;
    m_callbacks->EndText();
    return Token::ET;
  }
  if (m_depth > 1) {
    Pop();
    m_callbacks->RestoreGraphicsState();
    return Token::Q;
  }
  // Reached once text objects and saved states are closed, so the callbacks get the state of the
  // outermost level.
  m_callbacks->EndContent(m_state);
  return Token::EndOfInput;
}

size_t CContentStreamParser::Fail(uint32_t code, ZEB::TErrorProperties properties) {
  Report(code, properties);
  return kStop;
}

void CContentStreamParser::Report(uint32_t code, ZEB::TErrorProperties properties) {
  ReportError(PDF::CError(code, properties));
}

// Counts from the top of the stack, 0 being the operand written last. A missing one yields an
// empty operand, so handlers can test its type without checking the count.
const PDF::CContentOperand& CContentStreamParser::Operand(size_t fromTop) {
  static const CContentOperand kMissing;
  const PDF::TOperands operands = Operands();
  return fromTop < operands.size() ? operands[operands.size() - 1 - fromTop] : kMissing;
}

// Takes the topmost numbers in the order written: for 1 0 0 1 5 7 cm, numbers[0] is 1 and
// numbers[5] is 7. With too few operands the output is left untouched.
bool CContentStreamParser::ReadNumbers(size_t count, std::span<double> numbers) {
  const PDF::TOperands operands = Operands();
  if (operands.size() < count) return false;
  const PDF::TOperands last = operands.last(count);
  for (size_t i = 0; i < count; ++i) numbers[i] = last[i].real;
  return true;
}

// The closing bracket carries the number of stack entries in its array, both brackets included.
// For [3 2] 0 d the bracket holds 4 and has one operand above it; 4 + 1 fits the five entries, and
// the result is 2.
std::optional<size_t> CContentStreamParser::ArrayEntries(const CContentOperand& closing, size_t fromTop) {
  if (closing.type != Token::ArrayEnd || closing.integer < 2) return std::nullopt;
  const auto span = static_cast<size_t>(closing.integer);
  if (span + fromTop > Operands().size()) return std::nullopt;
  return span - 2;
}

size_t CContentStreamParser::ExecuteOperator(Token op) {
  // Keywords that the reader knows, but no operators of ISO 32000-1 (Annex A). Between BX and EX they are passed over
  // with their operands, as any other word that is not understood (ISO 32000-1, 7.8.2).
  if (op == Token::I || op == Token::rl) {
    if (GetCompatibility() == PDF::TCompatibility::On) return Operands().size();
    return Fail(PDF_E_OPERATOR);
  }
  // Comes before the operand check. The operators it can finish alone, h, BT and ET, take no
  // operands, so 0 is the right count.
  if (!PrepareOperator(op)) return 0;
  const size_t needed = MinimumOperands(op);
  if (CountOperands(needed) < needed) return Fail(PDF_E_OPERANDS);

  switch (CategoryOf(op)) {
    case Category::GeneralGraphicsState:
    case Category::SpecialGraphicsState:
      return ExecuteStateOperator(op);
    case Category::PathConstruction:
    case Category::PathPainting:
    case Category::ClippingPath:
      return ExecutePathOperator(op);
    case Category::TextObject:
    case Category::TextState:
    case Category::TextPositioning:
    case Category::TextShowing:
      return ExecuteTextOperator(op);
    case Category::Type3Font:
      // The metrics are passed over here; CCharProcTypeParser reads them in a pass of its own.
      return op == Token::d0 ? 2 : 6;
    case Category::Color:
      return ExecuteColorOperator(op);
    case Category::Shading: {
      const CContentOperand& name = Operand(0);
      if (!name.IsName()) return Fail(PDF_E_OPNDNAME);
      // The name is checked first, so a wrong operand is a fault in hidden content too.
      if (IsVisible()) {
        m_callbacks->PaintShading(m_resources, m_resources.GetShading(name.text), m_state.fill.overprint,
                                  m_state.compositing, m_state.fill.alpha, m_state.smoothness);
      }
      return 1;
    }
    case Category::InlineImage:
      // PaintInlineImage deals with the whole image from BI on, so ID or EI met as an operator of
      // its own is a fault.
      return op == Token::BI ? PaintInlineImage() : Fail(PDF_E_OPERATOR);
    case Category::XObject:
      if (!Operand(0).IsName()) return Fail(PDF_E_OPNDNAME);
      return DoXObject(Operand(0).text);
    case Category::MarkedContent:
      return ExecuteMarkedContentOperator(op);
    case Category::Compatibility:
      if (op == Token::EX) {
        EndCompatibilitySection();
      } else if (!GetDocument().GetPDFAIdentification().isPdfA) {
        BeginCompatibilitySection();
      }
      return 0;
  }
  return 0;
}

// What happens before the operator's own case: paths and text objects that the content leaves out are supplied or
// ended. False when the operator has nothing left to do.
bool CContentStreamParser::PrepareOperator(Token op) {
  const Category category = CategoryOf(op);
  // Only m and re can begin a path. For the others a start at the origin is supplied, except that
  // closing an empty path does nothing.
  if (category == Category::PathConstruction && op != Token::m && op != Token::re && m_path.IsEmpty()) {
    if (op == Token::h) return false;
    Report(PDF_E_BEGINPATH);
    m_path.MoveTo(0, 0);
    m_currentPoint = {0, 0};
  }
  // These operators end an open text object, and EndText has to reach the callbacks before the
  // operator's own call. The matrices are kept: in BT 1 0 0 1 10 20 Tm q (A) Tj, the q ends the
  // object, Tj opens a new one, and A still stands at 10, 20.
  if (m_inText &&
      (category == Category::SpecialGraphicsState || category == Category::PathPainting ||
       category == Category::Shading || category == Category::InlineImage || category == Category::XObject)) {
    m_inText = false;
    m_callbacks->EndText();
  }
  if (op == Token::BT) {
    // A BT inside a text object resets the matrices without a second BeginText, which keeps the
    // callbacks in pairs.
    if (m_inText) {
      m_lineMatrix = m_textMatrix = CTransformMatrix();
      return false;
    }
    m_inText = true;
  } else if (op == Token::ET) {
    // Also meets the content's own ET after an operator above has already ended the object.
    if (!m_inText) return false;
    m_inText = false;
    m_lineMatrix = m_textMatrix = CTransformMatrix();
  } else if (!m_inText && (category == Category::TextPositioning || category == Category::TextShowing)) {
    // Positioning and showing need a text object; text state operators such as Tf work without
    // one.
    BeginTextObject();
  }
  return true;
}

void CContentStreamParser::BeginTextObject() {
  m_callbacks->BeginText(m_state.textKnockout);
  m_inText = true;
}

size_t CContentStreamParser::ExecuteStateOperator(Token op) {
  const CContentOperand& first = Operand(0);
  switch (op) {
    case Token::q:
      if (m_depth >= kMaxStateDepth) {
        ZEB::TraceError(kTraceComponent, "ERROR: Graphics state stack overflow");
        Report(PDF_E_GSSTACK);
      } else {
        Push();
        // Sent only when Push ran, so that the callbacks' stack and this one keep the same depth.
        // The same holds for Pop below.
        m_callbacks->SaveGraphicsState();
      }
      return 0;
    case Token::Q:
      // Depth 1 is the initial state, which no q in this content saved.
      if (m_depth <= 1) {
        ZEB::TraceError(kTraceComponent, "ERROR: Graphics stack underflow");
        Report(PDF_E_GSUF);
      } else {
        Pop();
        m_callbacks->RestoreGraphicsState();
      }
      return 0;
    case Token::cm: {
      // Left without initial values: ExecuteOperator has already made sure that six operands are
      // there.
      std::array<double, 6> v;
      ReadNumbers(6, v);
      const CTransformMatrix matrix(v[0], v[1], v[2], v[3], v[4], v[5]);
      if (matrix.IsIdentity()) return 6;
      // The soft mask matrix follows each cm, in step with the matrix that the callbacks keep.
      if (m_state.compositing.softMask) m_state.compositing.softMaskMatrix.Concat(matrix);
      m_callbacks->ConcatMatrix(matrix);
      return 6;
    }
    case Token::w:
      if (first.real < 0) return Fail(PDF_E_OPNDVALUE, {{"value", first.real}});
      m_state.SetLineWidth(first.real);
      return 1;
    case Token::J:
    case Token::j:
      if (first.integer < 0 || first.integer > kLastLineStyle) return Fail(PDF_E_OPNDVALUE, {{"value", first.real}});
      op == Token::J ? m_state.SetLineCap(static_cast<int32_t>(first.integer))
                     : m_state.SetLineJoin(static_cast<int32_t>(first.integer));
      return 1;
    case Token::M:
      if (first.real < 0) return Fail(PDF_E_OPNDVALUE, {{"value", first.real}});
      m_state.SetMiterLimit(first.real);
      return 1;
    case Token::d: {
      const CContentOperand& array = Operand(1);
      const std::optional<size_t> entries = ArrayEntries(array, 1);
      if (!entries) return Fail(PDF_E_OPNDARRAY);
      // Drops the closing bracket and the phase: for [3 2] 0 d, last(4) is 3 2 ] 0 and first(2)
      // leaves 3 2.
      const PDF::TOperands elements = Operands().last(*entries + 2).first(*entries);
      std::ranges::transform(elements, m_state.SetDash(first.real, *entries).begin(), &CContentOperand::real);
      return 2;
    }
    case Token::ri:
      if (!first.IsName()) return Fail(PDF_E_OPNDNAME);
      m_state.SetRenderingIntent(PDF::MakeName(first.text));
      return 1;
    case Token::i:
      if (first.real < 0 || first.real > kMaxFlatness) return Fail(PDF_E_OPNDVALUE, {{"value", first.real}});
      m_state.SetFlatness(first.real);
      return 1;
    case Token::gs:
      if (!first.IsName()) return Fail(PDF_E_OPNDNAME);
      return SetExtGState(first.text);
    default:
      return 0;
  }
}

void CContentStreamParser::Push() {
  // Entries above m_depth stay in the vector after a Pop and are overwritten by the next Push, so
  // the vector grows only when a new depth is reached. From depth 1, the first q fills entry 1 and
  // makes the depth 2; Q steps back to 1 and reads entry 1.
  if (m_stack.size() <= m_depth) m_stack.resize(m_depth + 1, m_state);
  m_stack[m_depth++].Assign(m_state);
}

void CContentStreamParser::Pop() { m_state.Assign(m_stack[--m_depth]); }

size_t CContentStreamParser::ExecutePathOperator(Token op) {
  std::array<double, 6> v{};
  switch (op) {
    case Token::m:
    case Token::l:
      ReadNumbers(2, v);
      op == Token::m ? m_path.MoveTo(v[0], v[1]) : m_path.LineTo(v[0], v[1]);
      m_currentPoint = {v[0], v[1]};
      return 2;
    case Token::c:
      ReadNumbers(6, v);
      m_path.Bezier3To(v[0], v[1], v[2], v[3], v[4], v[5]);
      m_currentPoint = {v[4], v[5]};
      return 6;
    case Token::v:
      ReadNumbers(4, v);
      // The first control point is the current point, which is why m_currentPoint is kept beside
      // the path.
      m_path.Bezier3To(m_currentPoint.x, m_currentPoint.y, v[0], v[1], v[2], v[3]);
      m_currentPoint = {v[2], v[3]};
      return 4;
    case Token::y:
      ReadNumbers(4, v);
      // The second control point is the end point, so it is passed twice.
      m_path.Bezier3To(v[0], v[1], v[2], v[3], v[2], v[3]);
      m_currentPoint = {v[2], v[3]};
      return 4;
    case Token::re:
      ReadNumbers(4, v);
      m_path.AddRectangle(v[0], v[1], v[2], v[3]);
      m_currentPoint = {v[0], v[1]};
      return 4;
    case Token::h:
      m_path.Close();
      return 0;
    case Token::W:
    case Token::WStar:
      // Only a note: the clip is made by the painting operator that follows, n included.
      m_clipPending = true;
      m_clipRule = op == Token::WStar ? TFillRule::EvenOdd : TFillRule::NonZero;
      return 0;
    default: {
      const TPainting& painting = *std::ranges::find(kPaintings, op, &TPainting::op);
      if (painting.closes) m_path.Close();
      TPaintRequest request{.rule = painting.rule};
      // Hidden content still goes through PaintPath, with fill and stroke off, because a pending
      // clip must take effect and the path must be used up.
      if (IsVisible()) {
        request.fill = painting.fill;
        request.stroke = painting.stroke;
      }
      PaintPath(request);
      return 0;
    }
  }
}

const CPaint& CContentStreamParser::PaintFor(TPaintSide side) const {
  // Uncoloured content may still set colours; they go into m_state but are not used to paint.
  return m_colored == TColored::Yes ? m_state.GetPaint(side) : m_uncoloredPaint;
}

double CContentStreamParser::SmoothnessFor(const CPaint* fill, const CPaint* stroke) const {
  const bool shading = (fill && fill->GetPatternType() == kShadingPatternType) ||
                       (stroke && stroke->GetPatternType() == kShadingPatternType);
  // A negative value tells the callbacks that no shading pattern is involved.
  return shading ? m_state.smoothness : -1.0;
}

void CContentStreamParser::PaintPath(TPaintRequest request) {
  static const CPaint kNoPaint;
  static const CLineStyle kDefaultLineStyle;
  const CPaint& fill = request.fill ? PaintFor(TPaintSide::Fill) : kNoPaint;
  const CPaint& stroke = request.stroke ? PaintFor(TPaintSide::Stroke) : kNoPaint;
  const double smoothness = SmoothnessFor(request.fill ? &fill : nullptr, request.stroke ? &stroke : nullptr);
  m_callbacks->PaintPath(m_resources, m_path, fill, request.rule, stroke,
                         request.stroke ? m_state.lineStyle : kDefaultLineStyle, m_clipPending, m_clipRule,
                         m_state.flatness, m_state.compositing, smoothness);
  // Cleared only after the callback, which is given the path and the clip flag. Both are used up
  // by one painting operator.
  m_path.Clear();
  m_clipPending = false;
}

size_t CContentStreamParser::ExecuteTextOperator(Token op) {
  const CContentOperand& first = Operand(0);
  std::array<double, 6> v{};
  switch (op) {
    case Token::BT:
      m_callbacks->BeginText(m_state.textKnockout);
      m_lineMatrix = m_textMatrix = CTransformMatrix();
      return 0;
    case Token::ET:
      m_callbacks->EndText();
      return 0;
    case Token::Tc:
      m_state.SetCharSpacing(first.real);
      return 1;
    case Token::Tw:
      m_state.SetWordSpacing(first.real);
      return 1;
    case Token::Ts:
      m_state.SetTextRise(first.real);
      return 1;
    case Token::TL:
      m_state.SetLeading(first.real);
      return 1;
    case Token::Tz:
      // The operand is a percentage: 50 becomes the factor 0.5.
      m_state.SetHorizontalScaling(first.real / 100);
      return 1;
    case Token::Tr:
      if (first.integer < 0 || first.integer > kLastRenderingMode) {
        return Fail(PDF_E_OPNDVALUE, {{"value", first.real}});
      }
      m_state.SetTextRenderingMode(static_cast<int32_t>(first.integer));
      return 1;
    case Token::Tf: {
      // The name lies below the size.
      const CContentOperand& name = Operand(1);
      if (!name.IsName()) return Fail(PDF_E_OPNDNAME);
      return SetFont(name.text, first.real);
    }
    case Token::Td:
    case Token::TD:
      ReadNumbers(2, v);
      // The sign turns around: 0 -14 TD sets the leading to 14, so a following T* moves down by 14
      // again.
      if (op == Token::TD) m_state.SetLeading(-v[1]);
      MoveText(v[0], v[1]);
      return 2;
    case Token::Tm:
      ReadNumbers(6, v);
      // Replaces both matrices; the operands are not multiplied into the old ones.
      m_lineMatrix = m_textMatrix = CTransformMatrix(v[0], v[1], v[2], v[3], v[4], v[5]);
      return 6;
    case Token::TStar:
      NextLine();
      return 0;
    case Token::Tj:
    case Token::Quote:
      if (!first.IsString()) return Fail(PDF_E_OPNDSTRING);
      // The string is checked first, so a faulty operand leaves the line where it was.
      if (op == Token::Quote) NextLine();
      ShowText(Operands().last(1));
      return 1;
    case Token::DoubleQuote:
      if (!first.IsString()) return Fail(PDF_E_OPNDSTRING);
      // The operands are word spacing, character spacing and string, the string on top. Both
      // spacings stay in the state after the string is shown.
      m_state.SetWordSpacing(Operand(2).real);
      m_state.SetCharSpacing(Operand(1).real);
      NextLine();
      ShowText(Operands().last(1));
      return 3;
    case Token::TJ: {
      const std::optional<size_t> entries = ArrayEntries(first, 0);
      if (!entries) return Fail(PDF_E_OPNDARRAY);
      // Leaves the closing bracket out; an empty array shows nothing and is no fault.
      if (*entries > 0) ShowText(Operands().last(*entries + 1).first(*entries));
      return 1;
    }
    default:
      return 0;
  }
}

void CContentStreamParser::MoveText(double tx, double ty) {
  // Moves from the start of the line, not from the end of the text shown. With a = 2 and e = 10, 5
  // 0 Td puts e at 20.
  m_lineMatrix.e += tx * m_lineMatrix.a + ty * m_lineMatrix.c;
  m_lineMatrix.f += tx * m_lineMatrix.b + ty * m_lineMatrix.d;
  m_textMatrix = m_lineMatrix;
}

void CContentStreamParser::NextLine() {
  // The same move as MoveText(0, -leading).
  m_lineMatrix.e -= m_state.leading * m_lineMatrix.c;
  m_lineMatrix.f -= m_state.leading * m_lineMatrix.d;
  m_textMatrix = m_lineMatrix;
}

size_t CContentStreamParser::SetFont(std::string_view name, double size) {
  PDF::CDocument& document = GetDocument();
  PDF::CFont* font = m_resources.GetFont(&document, name);
  if (!font) {
    // Falls back to the form fields' default resources and then to Helvetica. If even that fails,
    // the previous font and size stay set.
    const PDF::CObjectPtr formFont = document.GetAcroForm()["DR"]["Font"][name];
    if (formFont.IsDictionary()) font = PDF::CFont::Create(document, formFont);
  }
  if (!font) font = document.CreateSimpleFont(u"Helvetica", "WinAnsiEncoding");
  if (font) m_state.SetFont(font, size);
  return 2;
}

void CContentStreamParser::ShowText(PDF::TOperands elements) {
  PDF::CFont* font = m_state.text.font;
  if (!font || m_state.text.fontSize == 0 || !IsVisible()) return;

  bool fill = false;
  bool stroke = false;
  bool clip = false;
  const int32_t mode = m_state.textRenderingMode;
  if (IsType3(*font)) {
    // ISO 32000-2, 9.3.6: a Type 3 glyph is never stroked, and mode 7 shows nothing.
    fill = mode != 3 && !(mode == 7 && GetFile()->GetVersion().major >= 2);
  } else {
    // The low two bits mean fill, stroke, both, neither, and the third adds clipping. Mode 1 gives
    // no fill and so a stroke; mode 2 gives both; mode 3 has fill off, and stroke follows it; mode
    // 6 is mode 2 with a clip.
    fill = (mode & 1) == 0;
    stroke = (mode & 2) != 0 ? fill : !fill;
    clip = (mode & 4) != 0;
  }

  static const CPaint kNoPaint;
  static const CLineStyle kDefaultLineStyle;
  const CPaint& fillPaint = fill ? PaintFor(TPaintSide::Fill) : kNoPaint;
  const CPaint& strokePaint = stroke ? PaintFor(TPaintSide::Stroke) : kNoPaint;
  const double smoothness = SmoothnessFor(fill ? &fillPaint : nullptr, stroke ? &strokePaint : nullptr);
  // The callbacks see the state only while they run, so the current one serves unless a fresh one is asked for.
  std::optional<CGraphicsState> freshState;
  // Only the state for drawing glyphs is replaced; font, size, spacing and paints still come from
  // m_state.
  if (m_flags & kDefaultTextState) freshState.emplace(GetDocument());
  // Has to run before the loop below, because the callback needs the matrix at the start of the
  // text. It is also called when neither fill nor stroke is on, as the text may still clip.
  m_callbacks->PaintText(m_resources, freshState ? *freshState : m_state, elements, m_textMatrix, m_state.text,
                         fillPaint, strokePaint, stroke ? m_state.lineStyle : kDefaultLineStyle, clip, m_state.flatness,
                         m_state.compositing, smoothness);

  const PDF::CEncoding* encoding = font->GetEncoding();
  const bool vertical = encoding && encoding->IsVertical();
  for (const CContentOperand& element : elements) {
    double advance = 0;
    if (element.IsNumber()) {
      // Numbers are thousandths of the font size and are subtracted: -250 at size 12 moves forward
      // by 3. Horizontal scaling does not touch vertical text.
      advance = -element.real * kThousandth * m_state.text.fontSize;
      if (!vertical) advance *= m_state.text.horizontalScaling;
    } else if (element.IsString()) {
      advance = MeasureString(element.text, vertical);
    }
    if (vertical) {
      // Vertical writing moves along the matrix's second axis, horizontal writing along the first.
      m_textMatrix.e += advance * m_textMatrix.c;
      m_textMatrix.f += advance * m_textMatrix.d;
    } else {
      m_textMatrix.e += advance * m_textMatrix.a;
      m_textMatrix.f += advance * m_textMatrix.b;
    }
  }
}

// ISO 32000-1, 9.4.4: how far a string moves the text matrix, in text space.
double CContentStreamParser::MeasureString(std::string_view bytes, bool vertical) const {
  const CTextState& text = m_state.text;
  PDF::CFont& font = *text.font;
  double total = 0;
  if (!font.IsComposite()) {
    const std::span<double> widths = font.GetWidths();
    const double scale = font.GetUnitsScale();
    for (const auto code : bytes) {
      const auto byte = static_cast<uint8_t>(code);
      const double width = byte < widths.size() ? widths[byte] : 0;
      // With a scaled width of 0.5, size 12, character spacing 1 and scaling 0.5, a code moves (6
      // + 1) * 0.5 = 3.5. Word spacing goes with code 32, whatever glyph the font shows for it.
      total += (scale * width * text.fontSize + text.charSpacing + (byte == ' ' ? text.wordSpacing : 0)) *
               text.horizontalScaling;
    }
    return total;
  }

  const PDF::CEncoding* encoding = font.GetEncoding();
  // Without an encoding the bytes can't be split into codes, so the string has no length.
  if (!encoding) return 0;
  for (size_t i = 0; i < bytes.size();) {
    const auto first = static_cast<uint8_t>(bytes[i++]);
    uint32_t found = encoding->GetCID1(first);
    // Word spacing applies only to a single-byte code 32; a space byte that begins a longer code
    // gets none.
    const bool isWordSpace = first == ' ' && PDF::IsMappedCID(found);
    // A one-byte code wins if it is mapped. Otherwise a byte that can begin a longer code takes
    // the next one too, so 0x12 0x34 is looked up as 0x1234. A byte that fits neither case is
    // passed over alone as CID 0.
    if (!PDF::IsMappedCID(found) && encoding->BeginsLongerCodes(first)) {
      // A two-byte code that begins at the last byte has no second byte: it shows CID 0.
      found = i < bytes.size() ? encoding->GetCID2(static_cast<uint16_t>(first << 8 | static_cast<uint8_t>(bytes[i++])))
                               : 0;
    }
    const auto cid = static_cast<uint16_t>(PDF::IsMappedCID(found) ? found : 0);
    const double spacing = text.charSpacing + (isWordSpace ? text.wordSpacing : 0);
    total += vertical ? font.GetVerticalAdvance(cid) * kThousandth * text.fontSize + spacing
                      : (font.GetWidth(cid) * kThousandth * text.fontSize + spacing) * text.horizontalScaling;
  }
  return total;
}

size_t CContentStreamParser::DoXObject(std::string_view name) {
  // Comes before the lookup, so an unknown name in hidden content is no fault.
  if (!IsVisible()) return 1;
  const PDF::CObjectPtr xObject = m_resources.GetXObject(name);
  const PDF::CObjectPtr oc = xObject["OC"];
  if (oc && EvaluatesOptionalContent() && !GetDocument().IsOCMDVisible(oc)) return 1;

  if (xObject["Subtype"].EqualsName("Form")) return PaintForm(name, xObject);
  if (xObject["Subtype"].EqualsName("Image")) {
    PDF::CImage image(xObject, &GetDocument().GetColorSpaceStore());
    PaintImage(image, false);
    return 1;
  }
  return Fail(PDF_E_UNKXOBJ, {{"name", name}});
}

size_t CContentStreamParser::PaintForm(std::string_view name, const PDF::CObjectPtr& form) {
  // The lock is held while the form is painted, so meeting a locked form means that it paints
  // itself, directly or through others. Without this test the recursion would not end.
  if (form.IsLocked()) return Fail(PDF_E_RECURXOBJ, {{"name", name}});
  const PDF::CObjectLockGuard lock(form);
  // A form with a Group dictionary is composited as a unit, so the callback also gets the
  // compositing state, overprint and alpha.
  if (form["Group"].IsDictionary()) {
    m_callbacks->PaintGroup(m_resources, form, m_state, m_state.fill.overprint, m_state.compositing,
                            m_state.fill.alpha);
  } else {
    m_callbacks->PaintForm(m_resources, form, m_state);
  }
  return 1;
}

void CContentStreamParser::PaintImage(PDF::CImage& image, bool isInline) {
  // An image mask has no colours of its own and takes the fill paint, so it is also allowed in
  // uncoloured content. Other images are traced and left out there, and parsing goes on.
  if (image.IsImageMask()) {
    const CPaint& paint = PaintFor(TPaintSide::Fill);
    m_callbacks->PaintImageMask(m_resources, image, paint, m_state.compositing, SmoothnessFor(&paint, nullptr),
                                isInline);
  } else if (m_colored == TColored::Yes) {
    m_callbacks->PaintImage(m_resources, image, m_state.fill.overprint, m_state.compositing, m_state.fill.alpha,
                            isInline);
  } else {
    ZEB::TraceError(kTraceComponent, isInline ? "Ignoring inline image in uncolored content stream."
                                              : "Ignoring image paint operator in uncolored content stream.");
  }
}

size_t CContentStreamParser::ExecuteMarkedContentOperator(Token op) {
  switch (op) {
    case Token::EMC:
      // An EMC without a beginning is ignored, which keeps the bottom entry in place.
      if (m_visibility.size() > 1) m_visibility.pop_back();
      return 0;
    case Token::MP:
    case Token::BMC:
      if (!Operand(0).IsName()) return Fail(PDF_E_OPNDNAME);
      if (op == Token::BMC) BeginMarkedContent(Operand(0).text, false);
      return 1;
    default: {
      // The tag stands below the properties, which may span several entries of the stack.
      const CContentOperand& properties = Operand(0);
      // A name takes one entry, a dictionary as many as its closing bracket says. For /Span <<
      // /Lang (x) >> BDC that is 4, so the tag is Operand(4); for /OC /P BDC it is Operand(1).
      const auto span = properties.IsClosingBracket() ? static_cast<size_t>(properties.integer) : 1;
      const CContentOperand& tag = Operand(span);
      if (!tag.IsName()) return Fail(PDF_E_OPNDNAME);
      if (!properties.IsName() && properties.type != Token::DictionaryEnd) return Fail(PDF_E_OPNDDICT);
      if (op == Token::BDC) BeginMarkedContent(tag.text, properties.IsName());
      return 2;
    }
  }
}

void CContentStreamParser::BeginMarkedContent(std::string_view tag, bool hasPropertiesName) {
  if (m_visibility.size() >= kMaxMarkedContentDepth) return;
  // A new level begins with the visibility of the one around it, so content inside a hidden
  // section stays hidden, and its own group is not even evaluated.
  m_visibility.push_back(m_visibility.back());
  if (tag != "OC" || !hasPropertiesName || !EvaluatesOptionalContent() || !IsVisible()) return;
  const PDF::CObjectPtr properties = m_resources.GetProperties(Operand(0).text);
  // The name is still on the operand stack at this point. If the resources don't know it, the
  // inherited visibility stands.
  if (properties) m_visibility.back() = GetDocument().IsOCMDVisible(properties) ? 1 : 0;
}

}  // namespace PDFDOC
