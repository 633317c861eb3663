// SPDX-License-Identifier: Apache-2.0
// Decides whether an operator may stand where it stands and has the operands that it needs, and calls its callback.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "color/spaces/color_space.h"
#include "pdf/content/parser/content_parser.h"
#include "pdf/content/parser/inline_image_reader.h"
#include "pdf/content/parser/operator_table.h"
#include "pdf/objects/error.h"
#include "pdf/objects/file.h"

namespace PDF {
namespace {

using Category = TOperatorCategory;

constexpr std::string_view kGraphicsObjectNames[] = {"page description", "path object",    "clipping path object",
                                                     "text object",      "shading object", "inline image object",
                                                     "external object"};

constexpr int kLastLineStyle = 2;
constexpr int kLastRenderingMode = 7;
constexpr int kUncoloredPaintType = 2;

// Calls the visitor with each element of an array, from the first to the last, as readers nest them: an array or a
// dictionary within is one element, given by its opening bracket, whatever it holds; a closing bracket closes the
// innermost one only where it is of its kind, and one that closes nothing within the array is an element of its own,
// as readers take any other entry that is no number.
template <typename Visitor>
void VisitElements(std::span<CContentOperand> entries, Visitor&& visit) {
  std::vector<Token> open;
  for (CContentOperand& entry : entries) {
    if (entry.IsClosingBracket()) {
      const Token opening = entry.type == Token::ArrayEnd ? Token::ArrayBegin : Token::DictionaryBegin;
      if (!open.empty()) {
        if (open.back() == opening) open.pop_back();
        continue;
      }
    }
    const Token type = entry.type;  // The visitor may move the entry away.
    if (open.empty()) visit(entry);
    if (type == Token::ArrayBegin || type == Token::DictionaryBegin) open.push_back(type);
  }
}

// The digits of a whole number beyond the integers, as the shortest digits that read back as it: 1e40 is a 1 and 40
// zeros. Such a number is at least 2^63, so it has more digits than a double holds.
std::string WriteWholeNumber(double value) {
  std::array<char, 32> scientific{};
  const char* end = std::to_chars(scientific.begin(), scientific.end(), value, std::chars_format::scientific).ptr;
  const std::string_view text(scientific.data(), end);
  const size_t mark = text.find('e');
  std::string digits;
  for (const char c : text.substr(0, mark)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::from_chars(text.data() + mark + (text[mark + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  const int significant = static_cast<int>(digits.size()) - (value < 0 ? 1 : 0);
  if (exponent >= significant) digits.append(static_cast<size_t>(exponent - significant + 1), '0');
  return digits;
}

}  // namespace

// Lives for one operator.
class COperatorDispatcher {
 public:
  COperatorDispatcher(CContentParser& parser, Token op)
      : m_parser(parser),
        m_operator(op),
        m_category(kOperators[static_cast<size_t>(op)].category),
        m_used(kOperators[static_cast<size_t>(op)].operandCount),
        m_stack(parser.GetOperands()) {}

  // Returns the number of operands used.
  size_t Dispatch() {
    if (!EnterGraphicsObject()) return 0;
    if (m_stack.size() < m_used) [[unlikely]] {
      FailOperandCount();
      StandStill();
    } else if (!HasNumbersWhereNeeded()) [[unlikely]] {
      LeaveOutForKind();
    } else {
      Execute();
    }
    return m_used;
  }

 private:
  // The graphics objects of ISO 32000-1, 8.2. Each returns false to drop the operator.
  bool EnterGraphicsObject();
  bool EnterFromPage();
  bool EnterFromPath();
  bool EnterFromText();
  bool OpenPath(uint32_t codeForClose);
  bool EnterTextObject();
  void SupplyBeginText();
  void SupplyEndText();

  void Execute();
  void StandStill();
  void ExecuteGraphicsState();
  void SaveGraphicsState();
  void RestoreGraphicsState();
  void ExecuteDash();
  void ExecutePathConstruction();
  void ExecutePathPainting();
  void ExecuteTextState();
  void ExecuteTextPositioning();
  void ExecuteTextShowing();
  void ExecuteGlyphMetrics();
  void ExecuteColor();
  void SetDeviceColor(TPaintSide side, std::string_view space);
  void SetColor(TPaintSide side, TPatternName pattern);
  void SetDevicePatternColor(TPaintSide side, const CColorSpace& device, std::string_view pattern);
  const CColorSpace* FindDeclaredDevice(TPaintSide side, size_t above);
  void ExecuteInlineImage();
  void ExecuteMarkedContent();

  void MoveTo(double x, double y) {
    m_parser.m_currentPoint = m_parser.m_subpathStart = {x, y};
    m_parser.MoveTo(x, y);
  }
  void CurveTo(CPoint first, CPoint second, CPoint end) {
    m_parser.m_currentPoint = end;
    m_parser.CurveTo(first.x, first.y, second.x, second.y, end.x, end.y);
  }
  bool BeginsShowing(bool hasText);
  bool PassesHiddenText(bool hasText) const;

  // The operands, counted from the first one of this operator.
  CContentOperand& Operand(size_t index) { return m_stack[m_stack.size() - m_used + index]; }
  double Number(size_t index = 0) { return Limit(Operand(index)); }
  CPoint Point(size_t index) { return CPoint{Number(index), Number(index + 1)}; }
  CTransformMatrix Matrix() {
    return CTransformMatrix{Number(0), Number(1), Number(2), Number(3), Number(4), Number(5)};
  }
  std::span<CContentOperand> ElementsBefore(size_t closingBracket);
  static std::span<CContentOperand> KeepStringsAndNumbers(std::span<CContentOperand> elements);
  double Limit(CContentOperand& operand);
  double NonNegativeNumber();

  bool Expect(const CContentOperand& operand, Token type, uint32_t code) {
    if (operand.type != type) Report(code);
    return operand.type == type;
  }
  bool ExpectName() { return Expect(Operand(0), Token::Name, PDF_E_OPNDNAME); }
  bool ExpectIntegerUpTo(int last);
  bool HasNumbersWhereNeeded();
  bool AreNumbers(size_t count);
  // Readers leave out an operator that is given a name, a string or the like where a number belongs; taken as 0,
  // it would paint what they do not.
  void LeaveOutForKind() { Report(PDF_E_OPERANDS); }
  void FailOperandCount();
  void Report(uint32_t code, ZEB::TErrorProperties properties = {}) { m_parser.ReportError(CError(code, properties)); }
  void ReportMisplaced(uint32_t code);
  void ReportMisplacedIfValidating();

  CContentParser& m_parser;
  const Token m_operator;
  const Category m_category;
  size_t m_used;
  const std::span<CContentOperand> m_stack;
};

size_t CContentParser::ExecuteOperator(Token op) { return COperatorDispatcher(*this, op).Dispatch(); }

bool COperatorDispatcher::EnterGraphicsObject() {
  switch (m_parser.m_graphicsObject) {
    case TGraphicsObject::Page:
      return EnterFromPage();
    case TGraphicsObject::Path:
    case TGraphicsObject::ClippingPath:
      return EnterFromPath();
    case TGraphicsObject::Text:
      return EnterFromText();
    default:
      return true;
  }
}

bool COperatorDispatcher::EnterFromPage() {
  switch (m_category) {
    case Category::PathConstruction:
      if (m_parser.m_pathOpen) ReportMisplaced(PDF_E_GOBJSTATE);
      if (!OpenPath(PDF_W_BEGINPATH)) return false;
      m_parser.m_graphicsObject = TGraphicsObject::Path;
      return true;
    case Category::PathPainting:
      if (!m_parser.m_pathOpen) {
        m_parser.ReportIfWanted(PDF_I_EMPTYPATH);
        return false;
      }
      ReportMisplaced(PDF_E_GOBJSTATE);
      m_parser.m_pathOpen = false;
      return true;
    case Category::ClippingPath:
      ReportMisplacedIfValidating();
      return true;
    default:
      return EnterTextObject();
  }
}

bool COperatorDispatcher::EnterFromPath() {
  switch (m_category) {
    case Category::PathConstruction:
      if (m_parser.m_graphicsObject == TGraphicsObject::ClippingPath) ReportMisplacedIfValidating();
      m_parser.m_pathOpen = true;
      return true;
    case Category::PathPainting:
      m_parser.m_graphicsObject = TGraphicsObject::Page;
      m_parser.m_pathOpen = false;
      return true;
    case Category::ClippingPath:
      m_parser.m_graphicsObject = TGraphicsObject::ClippingPath;
      return true;
    case Category::TextObject:
    case Category::TextPositioning:
    case Category::TextShowing:
      return EnterTextObject();
    case Category::Color:
      return true;
    default:
      m_parser.ReportIfWanted(PDF_I_UNUSEDPATH);
      return true;
  }
}

bool COperatorDispatcher::EnterFromText() {
  switch (m_category) {
    case Category::SpecialGraphicsState: {
      const std::vector<CGraphicsState>& saved = m_parser.m_savedStates;
      const bool leavesText =
          m_operator == Token::Q && !saved.empty() && saved.back().textObjectCount != m_parser.m_state.textObjectCount;
      ReportMisplaced(leavesText ? PDF_E_GOBJSTATE : PDF_W_GOBJSTATE);
      return true;
    }
    case Category::PathConstruction:
      ReportMisplaced(PDF_E_GOBJSTATE);
      return OpenPath(PDF_E_BEGINPATH);
    case Category::PathPainting:
      if (!m_parser.m_pathOpen) {
        ReportMisplaced(PDF_E_GOBJSTATE);
        return false;
      }
      SupplyEndText();
      m_parser.m_pathOpen = false;
      return true;
    case Category::ClippingPath:
      ReportMisplacedIfValidating();
      return true;
    case Category::TextObject:
      if (m_operator == Token::BT) {
        ReportMisplaced(PDF_W_GOBJSTATE);
        m_parser.SetTextMatrix({});
        return false;
      }
      m_parser.m_graphicsObject = TGraphicsObject::Page;
      return true;
    case Category::Shading:
    case Category::InlineImage:
    case Category::XObject:
      SupplyEndText();
      return true;
    default:
      return true;
  }
}

// A path that begins with a line or a curve gets a move to the origin. One that begins with h does not begin.
bool COperatorDispatcher::OpenPath(uint32_t codeForClose) {
  if (!m_parser.m_pathOpen && m_operator != Token::m && m_operator != Token::re) {
    if (m_operator == Token::h) {
      Report(codeForClose);
      return false;
    }
    Report(PDF_E_BEGINPATH);
    MoveTo(0, 0);
  }
  m_parser.m_pathOpen = true;
  return true;
}

// Outside of a text object: deals with the operators that need or change that, and admits the others.
bool COperatorDispatcher::EnterTextObject() {
  if (m_category == Category::TextPositioning || m_category == Category::TextShowing) SupplyBeginText();
  if (m_category != Category::TextObject) return true;

  m_parser.m_interruptedText.reset();
  if (m_operator == Token::ET) {
    ReportMisplaced(PDF_W_GOBJSTATE);
    return false;
  }
  m_parser.m_graphicsObject = TGraphicsObject::Text;
  return true;
}

void COperatorDispatcher::SupplyBeginText() {
  Report(PDF_E_BEGINTEXT);
  m_parser.BeginText();
  if (const auto position = std::exchange(m_parser.m_interruptedText, std::nullopt)) {
    m_parser.SetTextMatrix(position->pen);
    m_parser.m_state.textLineMatrix = position->line;
  }
  m_parser.m_graphicsObject = TGraphicsObject::Text;
}

void COperatorDispatcher::SupplyEndText() {
  Report(PDF_E_ENDTEXT);
  m_parser.m_interruptedText = {m_parser.m_state.textMatrix, m_parser.m_state.textLineMatrix};
  m_parser.EndText();
  m_parser.m_graphicsObject = TGraphicsObject::Page;
}

void COperatorDispatcher::Execute() {
  switch (m_category) {
    case Category::GeneralGraphicsState:
    case Category::SpecialGraphicsState:
      return ExecuteGraphicsState();
    case Category::PathConstruction:
      return ExecutePathConstruction();
    case Category::PathPainting:
      return ExecutePathPainting();
    case Category::ClippingPath:
      m_parser.SetClipRule(m_operator == Token::WStar ? TFillRule::EvenOdd : TFillRule::NonZero);
      return m_parser.Clip();
    case Category::TextObject:
      return m_operator == Token::BT ? m_parser.BeginText() : m_parser.EndText();
    case Category::TextState:
      return ExecuteTextState();
    case Category::TextPositioning:
      return ExecuteTextPositioning();
    case Category::TextShowing:
      return ExecuteTextShowing();
    case Category::Type3Font:
      return ExecuteGlyphMetrics();
    case Category::Color:
      return ExecuteColor();
    case Category::Shading:
      if (!ExpectName() || !m_parser.IsVisible()) return;
      m_parser.PaintShading(m_parser.ResourceName("Shading", Operand(0).text));
      return m_parser.MarkPainted();
    case Category::InlineImage:
      return m_operator == Token::BI ? ExecuteInlineImage() : Report(PDF_E_OPERATOR);
    case Category::XObject:
      if (ExpectName() && m_parser.IsVisible()) m_parser.DoXObject(Operand(0).text);
      return;
    case Category::MarkedContent:
      return ExecuteMarkedContent();
    case Category::Compatibility:
      if (m_operator == Token::EX) {
        m_parser.EndCompatibilitySection();
      } else if (m_parser.HonoursCompatibility()) {
        m_parser.BeginCompatibilitySection();
      }
      return;
  }
}

// A path operator that lacks operands still takes its place in the path, at the current point.
void COperatorDispatcher::StandStill() {
  if (m_category != Category::PathConstruction) return;
  const CPoint here = m_parser.m_currentPoint;
  switch (m_operator) {
    case Token::m:
      return MoveTo(here.x, here.y);
    case Token::l:
      return m_parser.LineTo(here.x, here.y);
    case Token::re:
      return m_parser.Rectangle(here.x, here.y, 0, 0);
    default:
      return CurveTo(here, here, here);
  }
}

// Every level of q holds a whole graphics state, and a few bytes of compressed content can open millions of them, in
// one stream or in forms that each open many and draw the next. Past kMaxSaveLevels open in all the content being
// parsed a q saves nothing and its Q restores nothing, so that the levels within share the state of the innermost
// level that is kept. That is hundreds of times the 28 levels of ISO 32000-1, Annex C.
void COperatorDispatcher::SaveGraphicsState() {
  if (m_parser.m_levelsNotKept == 0 && CContentParser::s_keptLevels < CContentParser::kMaxSaveLevels) {
    ++CContentParser::s_keptLevels;
    ++m_parser.m_openLevels;
    return m_parser.SaveGraphicsState();
  }
  if (m_parser.m_levelsNotKept++ == 0) Report(PDF_E_GSSTACK);
}

void COperatorDispatcher::RestoreGraphicsState() {
  if (m_parser.m_levelsNotKept > 0) {
    --m_parser.m_levelsNotKept;
    return;
  }
  if (m_parser.m_openLevels > 0) {
    --m_parser.m_openLevels;
    --CContentParser::s_keptLevels;
  }
  m_parser.RestoreGraphicsState();
}

void COperatorDispatcher::ExecuteGraphicsState() {
  switch (m_operator) {
    case Token::q:
      return SaveGraphicsState();
    case Token::Q:
      return RestoreGraphicsState();
    case Token::cm:
      return m_parser.ConcatMatrix(Matrix());
    case Token::w:
      return m_parser.SetLineWidth(NonNegativeNumber());
    case Token::M:
      return m_parser.SetMiterLimit(NonNegativeNumber());
    case Token::J:
      if (ExpectIntegerUpTo(kLastLineStyle)) m_parser.SetLineCap(static_cast<int>(Operand(0).integer));
      return;
    case Token::j:
      if (ExpectIntegerUpTo(kLastLineStyle)) m_parser.SetLineJoin(static_cast<int>(Operand(0).integer));
      return;
    case Token::d:
      return ExecuteDash();
    case Token::i: {
      const double flatness = std::clamp(Operand(0).real, 0.0, CContentParser::kMaxFlatness);
      if (flatness != Operand(0).real) Report(PDF_E_OPNDVALUE, {{"value", Operand(0).real}});
      return m_parser.SetFlatness(flatness);
    }
    case Token::ri:
      if (ExpectName()) m_parser.SetRenderingIntent(Operand(0).text);
      return;
    case Token::gs:
      if (ExpectName()) m_parser.SetExtGState(m_parser.ResourceName("ExtGState", Operand(0).text));
      return;
    default:
      // I and rl are keywords without a meaning, operators of no reader, which readers ignore with their operands
      // between BX and EX as they ignore any other word (ISO 32000-1, 7.8.2).
      m_used = m_stack.size();
      if (m_parser.GetCompatibility() == TCompatibility::On) return;
      return Report(PDF_E_OPERATOR);
  }
}

void COperatorDispatcher::ExecuteDash() {
  if (m_stack.size() == 1) return m_parser.SetDash({}, Number());
  m_used = 2;
  if (!Expect(Operand(0), Token::ArrayEnd, PDF_E_OPNDARRAY)) return;
  if (!Operand(1).IsNumber()) return LeaveOutForKind();
  // Readers read an element that is no number as 0, an array or a dictionary within as one such element.
  const std::span<CContentOperand> entries = ElementsBefore(m_stack.size() - 2);
  size_t count = 0;
  VisitElements(entries, [&count](const CContentOperand&) { ++count; });
  std::array<double, CDashPattern::kMaxCount> lengths;
  if (count > lengths.size()) return Report(PDF_E_OPNDVALUE, {{"value", count}});

  const double phase = Number(1);
  size_t index = 0;
  VisitElements(entries, [this, &lengths, &index](CContentOperand& element) {
    lengths[index++] = element.IsNumber() ? Limit(element) : 0.0;
  });
  m_parser.SetDash(std::span(lengths).first(count), phase);
}

void COperatorDispatcher::ExecutePathConstruction() {
  if (m_operator == Token::h) {
    m_parser.m_currentPoint = m_parser.m_subpathStart;
    return m_parser.ClosePath();
  }
  const CPoint first = Point(0);
  if (m_operator == Token::m) return MoveTo(first.x, first.y);
  if (m_operator == Token::l) {
    m_parser.m_currentPoint = first;
    return m_parser.LineTo(first.x, first.y);
  }
  const CPoint second = Point(2);
  switch (m_operator) {
    case Token::re:
      m_parser.m_currentPoint = m_parser.m_subpathStart = first;
      return m_parser.Rectangle(first.x, first.y, second.x, second.y);
    case Token::v:
      return CurveTo(m_parser.m_currentPoint, first, second);
    case Token::y:
      return CurveTo(first, second, second);
    default:
      return CurveTo(first, second, Point(4));
  }
}

void COperatorDispatcher::ExecutePathPainting() {
  using enum Token;
  const Token op = m_operator;
  if (op == n) return m_parser.EndPath();
  const bool strokesOnly = op == S || op == s;
  const bool fillsOnly = op == f || op == F || op == fStar;

  if (op == s || op == b || op == bStar) m_parser.ClosePath();
  if (!strokesOnly) {
    m_parser.SetFillRule(op == fStar || op == BStar || op == bStar ? TFillRule::EvenOdd : TFillRule::NonZero);
  }
  if (!m_parser.IsVisible()) return m_parser.EndPath();
  if (strokesOnly) {
    m_parser.StrokePath();
  } else if (fillsOnly) {
    m_parser.FillPath();
  } else {
    m_parser.FillStrokePath();
  }
  m_parser.MarkPainted();
}

void COperatorDispatcher::ExecuteTextState() {
  switch (m_operator) {
    case Token::Tf:
      if (ExpectName()) m_parser.SetFont(m_parser.ResourceName("Font", Operand(0).text), Number(1));
      return;
    case Token::Tr:
      if (ExpectIntegerUpTo(kLastRenderingMode)) m_parser.SetTextRenderingMode(static_cast<int>(Operand(0).integer));
      return;
    case Token::Tc:
      return m_parser.SetCharSpacing(Number());
    case Token::Tw:
      return m_parser.SetWordSpacing(Number());
    case Token::Tz:
      return m_parser.SetHorizontalScaling(Number() / 100);
    case Token::TL:
      return m_parser.SetTextLeading(Number());
    default:
      return m_parser.SetTextRise(Number());
  }
}

void COperatorDispatcher::ExecuteTextPositioning() {
  if (m_operator == Token::Tm) return m_parser.SetTextMatrix(Matrix());
  if (m_operator == Token::TStar) return m_parser.StartNextLine();
  const CPoint offset = Point(0);
  if (m_operator == Token::TD) m_parser.SetTextLeading(-offset.y);
  m_parser.MoveTextPosition(offset.x, offset.y);
}

void COperatorDispatcher::ExecuteTextShowing() {
  const CContentOperand& last = m_stack.back();
  if (m_operator == Token::TJ) {
    if (!Expect(last, Token::ArrayEnd, PDF_E_OPNDARRAY)) return;
    const std::span<CContentOperand> given = ElementsBefore(m_stack.size() - 1);
    const std::span<CContentOperand> elements = KeepStringsAndNumbers(given);
    // MuPDF shows nothing of an operator with an entry of another kind, and poppler all of it but those entries. A
    // broken token among them stands as a null, and so counts too.
    if (elements.size() != given.size()) Report(PDF_E_OPNDSTRING);
    for (CContentOperand& element : elements) Limit(element);
    if (BeginsShowing(!elements.empty())) {
      m_parser.ShowTextArray(elements);
    } else if (PassesHiddenText(!elements.empty())) {
      m_parser.PassHiddenText(elements);
    }
    return;
  }

  if (!Expect(last, Token::String, PDF_E_OPNDSTRING)) return;
  if (m_operator == Token::DoubleQuote) {
    m_parser.SetWordSpacing(Number(0));
    m_parser.SetCharSpacing(Number(1));
  }
  if (m_operator != Token::Tj) m_parser.StartNextLine();
  if (BeginsShowing(!last.text.empty())) {
    m_parser.ShowText(last.text);
  } else if (PassesHiddenText(!last.text.empty())) {
    m_parser.PassHiddenText({&last, 1});
  }
}

// ISO 32000-1, 8.11.3.1: hidden content is not drawn, but its text moves the text position as it would, and readers
// draw the text that follows it where it would be.
bool COperatorDispatcher::PassesHiddenText(bool hasText) const {
  // Like shown text, text of size 0 moves the position by its spacing, where the parser takes it.
  return hasText && m_parser.m_state.font && !m_parser.IsVisible() &&
         (m_parser.m_state.fontSize != 0 || m_parser.m_showTextOfSizeZero);
}

bool COperatorDispatcher::BeginsShowing(bool hasText) {
  if (!m_parser.IsVisible()) return false;
  if (!hasText) {
    if (m_parser.m_state.font) m_parser.ShowNoGlyph();
    return false;
  }
  if (!m_parser.m_state.font) {
    m_parser.ShowTextWithoutFont();
    return false;
  }
  if (m_parser.m_state.fontSize == 0) return m_parser.m_showTextOfSizeZero;
  m_parser.MarkPainted();
  return true;
}

void COperatorDispatcher::ExecuteGlyphMetrics() {
  const CPoint width = Point(0);
  if (m_operator == Token::d0) return m_parser.SetGlyphWidth(width.x, width.y);
  const CPoint lowerLeft = Point(2);
  const CPoint upperRight = Point(4);
  // Only the first metrics of a glyph procedure make it uncoloured, and its readers take them from there: a d1 on a
  // page, in a form or after the glyph's d0 is passed over by readers, who paint in the colours that follow.
  m_parser.SetGlyphWidthAndBBox(width.x, width.y, lowerLeft.x, lowerLeft.y, upperRight.x, upperRight.y);
}

void COperatorDispatcher::ExecuteColor() {
  using enum Token;
  const Token op = m_operator;
  const bool strokes = op == CS || op == SC || op == SCN || op == G || op == RG || op == K;
  const TPaintSide side = strokes ? TPaintSide::Stroke : TPaintSide::Fill;
  switch (op) {
    case G:
    case g:
      return SetDeviceColor(side, "DeviceGray");
    case RG:
    case rg:
      return SetDeviceColor(side, "DeviceRGB");
    case K:
    case k:
      return SetDeviceColor(side, "DeviceCMYK");
    case CS:
    case cs: {
      if (!ExpectName()) return;
      const std::string_view name = m_parser.ResourceName("ColorSpace", Operand(0).text);
      return strokes ? m_parser.SetStrokeColorSpace(name) : m_parser.SetFillColorSpace(name);
    }
    default:
      const bool namesPattern = (op == SCN || op == scn) && !m_stack.empty() && m_stack.back().IsName();
      return SetColor(
          side, namesPattern ? TPatternName(m_parser.ResourceName("Pattern", m_stack.back().text)) : std::nullopt);
  }
}

void COperatorDispatcher::SetDeviceColor(TPaintSide side, std::string_view space) {
  DOC::CColor color;
  color.SetCount(static_cast<int>(m_used));
  for (size_t i = 0; i < m_used; ++i) color[i] = Number(i);
  if (side == TPaintSide::Stroke) {
    m_parser.SetStrokeColorSpace(space);
    m_parser.SetStrokeColor(color, {});
  } else {
    m_parser.SetFillColorSpace(space);
    m_parser.SetFillColor(color, {});
  }
}

void COperatorDispatcher::SetColor(TPaintSide side, TPatternName pattern) {
  const CColorSpace* space = m_parser.m_state.GetPaint(side).colorSpace;
  if (!space || space->GetComponentCount() > DOC::kMaxComponents) return FailOperandCount();
  if (pattern) {
    if (const CColorSpace* device = FindDeclaredDevice(side, 1)) return SetDevicePatternColor(side, *device, *pattern);
  } else if (space->GetFamily() == DOC::TColorSpaceFamily::ePattern) {
    // In a Pattern space only a pattern is a colour: readers refuse the operator without one, and its copy would
    // leave the space without a colour that PDF/A validators accept.
    return FailOperandCount();
  } else if (const CColorSpace* device = FindDeclaredDevice(side, 0)) {
    m_used = static_cast<size_t>(device->GetComponentCount());
    return SetDeviceColor(side, device->GetObject().GetName());
  }
  const size_t componentCount = static_cast<size_t>(std::max(space->GetComponentCount(), 0));
  m_used = componentCount + (pattern ? 1 : 0);

  DOC::CColor color;
  if (pattern && m_parser.GetResources().GetPattern(*pattern)["PaintType"].GetIntegerValue() != kUncoloredPaintType) {
    // A pattern with its own colours needs no components, even in a space that has them.
    m_used = std::min(m_used, m_stack.size());
  } else if (m_stack.size() < m_used) {
    return FailOperandCount();
  } else if (!AreNumbers(componentCount)) {
    return LeaveOutForKind();
  } else {
    color.SetCount(static_cast<int>(componentCount));
    for (size_t i = 0; i < componentCount; ++i) color[i] = Number(i);
  }
  side == TPaintSide::Stroke ? m_parser.SetStrokeColor(color, pattern) : m_parser.SetFillColor(color, pattern);
}

// The numbers of the operator, below the given count of operands at its top, make a colour of the device space that
// the parser finds declared for the side.
const CColorSpace* COperatorDispatcher::FindDeclaredDevice(TPaintSide side, size_t above) {
  const CColorSpace* device = m_parser.GetDeclaredDeviceSpace(side);
  if (!device || m_stack.size() < above) return nullptr;
  const auto first = m_stack.rbegin() + static_cast<std::ptrdiff_t>(above);
  const auto numbers =
      std::find_if(first, m_stack.rend(), [](const CContentOperand& operand) { return !operand.IsNumber(); });
  return numbers - first == device->GetComponentCount() ? device : nullptr;
}

// An uncoloured pattern in such a space takes its colour in a Pattern space over the device space, which the content's
// resources get under a name of their own.
void COperatorDispatcher::SetDevicePatternColor(TPaintSide side, const CColorSpace& device, std::string_view pattern) {
  CDocument& document = m_parser.GetDocument();
  const CColorSpace* space = CColorSpace::Create(document, MakeArray({MakeName("Pattern"), device.GetObject()}));
  if (!space) return FailOperandCount();
  const std::string name = m_parser.GetResources().AddColorSpace(&document, space->GetObject());
  const size_t componentCount = static_cast<size_t>(device.GetComponentCount());
  m_used = componentCount + 1;
  DOC::CColor color;
  color.SetCount(static_cast<int>(componentCount));
  for (size_t i = 0; i < componentCount; ++i) color[i] = Number(i);
  if (side == TPaintSide::Stroke) {
    m_parser.SetStrokeColorSpace(name);
    m_parser.SetStrokeColor(color, pattern);
  } else {
    m_parser.SetFillColorSpace(name);
    m_parser.SetFillColor(color, pattern);
  }
}

void COperatorDispatcher::ExecuteInlineImage() {
  const CInlineImage image = CInlineImageReader(m_parser, m_parser.GetResources(), m_parser.GetParserContext()).Read();
  if (m_parser.IsVisible()) {
    if (image.decodedSize < image.expectedSize && (image.dictionary || image.wellFormed)) {
      Report(PDF_E_IMAGEDATA, {{"l1", image.expectedSize}, {"l2", image.decodedSize}});
    } else if (image.unusedSize > 0) {
      Report(PDF_E_IMAGEDATA, {{"l1", image.expectedSize}, {"l2", image.unusedSize}});
    }
    if (image.dictionary) {
      m_parser.MarkPainted();
      m_parser.InlineImage(image.dictionary);
    }
  }
  if (!image.wellFormed) FailOperandCount();
}

void COperatorDispatcher::ExecuteMarkedContent() {
  if (m_operator == Token::EMC) return m_parser.EndMarkedContent();

  size_t propertyCount = 0;
  if (m_operator == Token::BDC || m_operator == Token::DP) {
    CContentOperand& last = m_stack.back();
    if (last.IsName()) last.text = m_parser.ResourceName("Properties", last.text);
    if (last.IsName() || Expect(last, Token::DictionaryEnd, PDF_E_OPNDDICT)) {
      propertyCount = last.IsName() ? 1 : static_cast<size_t>(last.integer);
    }
    if (propertyCount >= m_stack.size()) return;
  }
  const CContentOperand& tag = m_stack[m_stack.size() - propertyCount - 1];
  if (!Expect(tag, Token::Name, PDF_E_OPNDNAME)) return;

  const TOperands properties = m_stack.last(propertyCount);
  const bool begins = m_operator == Token::BDC || m_operator == Token::BMC;
  begins ? m_parser.BeginMarkedContent(tag.text, properties) : m_parser.MarkPoint(tag.text, properties);
}

// The entries of the array that ends at this index of the stack.
std::span<CContentOperand> COperatorDispatcher::ElementsBefore(size_t closingBracket) {
  constexpr size_t kBrackets = 2;
  const size_t count = static_cast<size_t>(m_stack[closingBracket].integer) - kBrackets;
  return m_stack.subspan(closingBracket - count, count);
}

// Each element of a TJ array is a string or a number (ISO 32000-1, 9.4.3). Any other entry shows nothing and moves
// nothing, and an array or dictionary among the elements counts as one such entry, whatever it holds. Those kept move
// to the front, in their order.
std::span<CContentOperand> COperatorDispatcher::KeepStringsAndNumbers(std::span<CContentOperand> elements) {
  const auto isElement = [](const CContentOperand& entry) { return entry.IsString() || entry.IsNumber(); };
  if (std::ranges::all_of(elements, isElement)) return elements;
  // Each element kept moves to a place at or before its own, which the walk has passed.
  size_t kept = 0;
  VisitElements(elements, [&elements, &kept, &isElement](CContentOperand& element) {
    if (!isElement(element)) return;
    if (&elements[kept] != &element) elements[kept] = std::move(element);
    ++kept;
  });
  return elements.first(kept);
}

double COperatorDispatcher::Limit(CContentOperand& operand) {
  if (const double limited = m_parser.LimitNumber(operand.real, operand.type); limited != operand.real) [[unlikely]] {
    operand.real = limited;
    operand.integer = static_cast<int64_t>(limited);
  }
  return operand.real;
}

// A negative value is reported and read as 0; the operand is held to the number limits like any other.
double COperatorDispatcher::NonNegativeNumber() {
  if (Operand(0).real < 0) Report(PDF_E_OPNDVALUE, {{"value", Operand(0).real}});
  return std::max(Number(), 0.0);
}

// A real is taken truncated. One beyond the integers has no truncated value: the report gives all the digits it reads
// as, which the log's form of a real would round or clip.
bool COperatorDispatcher::ExpectIntegerUpTo(int last) {
  const CContentOperand& operand = Operand(0);
  const int64_t value = operand.integer;
  const bool isValid = value >= 0 && value <= last;
  if (isValid) return true;
  if (static_cast<double>(value) == std::trunc(operand.real)) {
    Report(PDF_E_OPNDVALUE, {{"value", value}});
  } else {
    Report(PDF_E_OPNDVALUE, {{"value", WriteWholeNumber(operand.real)}});
  }
  return false;
}

// The first operands of the operator, up to the count, are numbers.
bool COperatorDispatcher::AreNumbers(size_t count) {
  for (size_t index = 0; index < count; ++index) {
    if (!Operand(index).IsNumber()) return false;
  }
  return true;
}

bool COperatorDispatcher::HasNumbersWhereNeeded() {
  const uint8_t numbers = kOperators[static_cast<size_t>(m_operator)].numberOperands;
  for (size_t index = 0; index < m_used; ++index) {
    if ((numbers >> index & 1) != 0 && !Operand(index).IsNumber()) return false;
  }
  return true;
}

void COperatorDispatcher::FailOperandCount() {
  m_used = m_stack.size();
  Report(PDF_E_OPERANDS);
}

void COperatorDispatcher::ReportMisplaced(uint32_t code) {
  const std::string_view object = kGraphicsObjectNames[static_cast<size_t>(m_parser.m_graphicsObject)];
  Report(code, {{"op", GetKeyword(m_operator)}, {"obj", object}});
}

void COperatorDispatcher::ReportMisplacedIfValidating() {
  if (m_parser.GetFile()->ValidatesStructure()) ReportMisplaced(SVAL_W_GOBJSTATE);
}

}  // namespace PDF
