// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/parser/content_parser.h"

#include <algorithm>
#include <cstdlib>

#include "base/scoped_value.h"
#include "base/trace.h"
#include "color/spaces/color_space.h"
#include "color/spaces/icc_based_color_space.h"
#include "fonts/pdf/font.h"
#include "pdf/content/parser/content_reader.h"
#include "pdf/document/document.h"
#include "pdf/objects/error.h"

namespace PDF {

CContentParser::CContentParser(CDocument& document, const ZEB::CStreamPtr& content, const CRect& box, int rotation)
    : CContentParserBase(document, content),
      m_state(&document),
      m_box(box),
      m_rotation(rotation),
      m_numberLimits(document.GetFile()->GetCompliance().part == 1 ? TNumberLimits::PdfA1 : TNumberLimits::General) {}

CContentParser::~CContentParser() { ReleaseSaveLevels(); }

bool CContentParser::Parse(CParserContext* context, TCompatibility compatibility) {
  if (!context) return false;
  SetContext(context);
  // The context is the caller's: a parse that is abandoned lets go of it too.
  const ZEB::CScopeExit leaveContext([this] { SetContext(nullptr); });
  Restart(TPageTransform::Omit);
  m_compatibilitySections = compatibility == TCompatibility::On ? 1 : 0;
  return RunOperators();
}

bool CContentParser::IsContentEmpty() { return !GetScanner().Rewind() || GetReader().Peek().empty(); }

void CContentParser::Restart(TPageTransform transform) {
  Start();
  ResetGraphicsObject();
  ReleaseSaveLevels();
  m_levelsNotKept = 0;
  if (transform == TPageTransform::Omit) return;

  m_rotation = NormalizeRotation(m_rotation);
  m_state.ctm.Concat(CTransformMatrix(m_rotation, {0, 0, m_box.GetWidth(), m_box.GetHeight()}));
  m_state.ctm.Translate(-m_box.x1, -m_box.y1);
}

void CContentParser::ResetGraphicsObject() {
  m_graphicsObject = TGraphicsObject::Page;
  m_pathOpen = false;
  m_currentPoint = m_subpathStart = {};
  m_interruptedText.reset();
}

bool CContentParser::RunOperators() {
  Token last;
  do {
    last = ParseOperators();
  } while (last != Token::EndOfInput && last != Token::Invalid);

  if (m_graphicsObject == TGraphicsObject::Text) {
    ReportError(CError(PDF_E_ENDTEXT));
    EndText();
  }
  if (m_pathOpen) {
    ReportIfWanted(PDF_I_UNUSEDPATH);
    EndPath();
  }
  SetContext(nullptr);
  return last == Token::EndOfInput;
}

void CContentParser::SetContext(CParserContext* context) {
  if (!context) ReleaseSaveLevels();
  if (context && context != m_context) m_state = context->initialState;
  m_context = context;
}

std::unique_ptr<CContentParser> CContentParser::CreateParser(CDocument& document, const ZEB::CStreamPtr& content,
                                                             const CRect& box, int rotation) {
  return std::make_unique<CContentParser>(document, content, box, rotation);
}

std::unique_ptr<CParserContext> CContentParser::CreateContext(CDocument& document, const CObjectPtr& resources,
                                                              CParserContext* /*parent*/) {
  return std::make_unique<CParserContext>(&document, resources);
}

void CContentParser::RestoreGraphicsState() {
  if (m_savedStates.empty()) return ReportError(CError(PDF_E_GSUF));
  m_state.RestoreKeepingTextObject(std::move(m_savedStates.back()));
  m_savedStates.pop_back();
}

void CContentParser::SetExtGState(std::string_view name) {
  const CObjectPtr dictionary = GetResources().GetExtGState(name);
  if (!dictionary.IsDictionary()) return ReportError(CError(PDF_E_UNKGS, {{"name", name}}));
  // A TR or TR2 replaces the transfer function that an earlier state set by either; where a dictionary holds both,
  // both are kept, and TR2 takes precedence (ISO 32000-1, table 58).
  if (dictionary["TR"] || dictionary["TR2"]) m_state.ClearTransferFunctions();
  for (const auto& [key, value] : dictionary.Entries()) ApplyGraphicsStateEntry(key, value);
  // ISO 32000-1, table 58: where op is absent, OP sets the overprint of painting other than stroking too.
  if (!dictionary["op"] && dictionary["OP"]) ApplyGraphicsStateEntry("op", dictionary["OP"]);
}

void CContentParser::ApplyGraphicsStateEntry(std::string_view key, const CObjectPtr& value) {
  // A line parameter or flatness of another kind leaves the state as it was, as readers take it and as the copy of the
  // dictionary, which leaves such a value out, has it.
  constexpr std::string_view kNumberKeys[] = {"LW", "LC", "LJ", "ML", "FL"};
  if (!value.IsNull() && !value.IsNumber() && std::ranges::count(kNumberKeys, key) != 0) return;
  // So does a real where the style of caps or joins wants an integer (ISO 32000-1, table 58).
  if ((key == "LC" || key == "LJ") && value.IsReal()) return;
  // A negative line width or miter limit is read as 0, as the w and M operators read it (ISO 32000-1, 8.4.3.2 and
  // 8.4.3.5), so that a copy that writes the state again as an operator writes one that content may hold.
  if (key == "LW") return SetLineWidth(std::max(value.GetRealValue(), 0.0));
  if (key == "LC") return SetLineCap(value.GetIntegerValue());
  if (key == "LJ") return SetLineJoin(value.GetIntegerValue());
  if (key == "ML") return SetMiterLimit(std::max(value.GetRealValue(), 0.0));
  if (key == "RI") return SetRenderingIntent(value.GetName());
  if (key == "FL") return SetFlatness(std::clamp(value.GetRealValue(), 0.0, kMaxFlatness));
  if (key == "D") {
    if (const std::optional<CDashPattern> dash = CDashPattern::FromEntry(value))
      SetDash(dash->GetLengths(), dash->phase);
    return;
  }
  if (key == "Font" && value.IsArray()) {
    const std::string name = value[0] ? GetResources().AddFont(&GetDocument(), value[0]) : std::string();
    return SetFont(name, LimitNumber(value[1].GetRealValue(), value[1].IsInteger() ? Token::Integer : Token::Real));
  }
  m_state.SetParameter(key, value, kTraceComponent);
}

const CColorSpace* CContentParser::GetDeclaredDeviceSpace(TPaintSide side) {
  return PDF::GetDeclaredPaintDeviceSpace(m_state.GetPaint(side).colorSpace);
}

void CContentParser::SelectColorSpace(CPaint& paint, std::string_view name) {
  paint.colorSpace = GetResources().GetColorSpace(&GetDocument(), name);
  if (!paint.colorSpace) return ReportError(CError(PDF_E_UNKCOLORSPACE, {{"name", name}}));
  paint.color = GetInitialColor(*paint.colorSpace);
  paint.pattern.Release();
}

void CContentParser::SetStrokeColor(const DOC::CColor& color, TPatternName pattern) {
  SelectColor(m_state.stroke, color, pattern);
}

void CContentParser::SetFillColor(const DOC::CColor& color, TPatternName pattern) {
  SelectColor(m_state.fill, color, pattern);
}

void CContentParser::SelectColor(CPaint& paint, const DOC::CColor& color, TPatternName pattern) {
  paint.color = color;
  paint.pattern = pattern ? GetResources().GetPattern(*pattern) : CObjectPtr();
  if (pattern && !paint.pattern) ReportError(CError(PDF_E_UNKPAT, {{"name", *pattern}}));
}

void CContentParser::BeginText() {
  m_state.textMatrix = m_state.textLineMatrix = {};
  m_state.textObjectCount = std::abs(m_state.textObjectCount) + 1;
}

void CContentParser::EndText() { m_state.textObjectCount = -std::abs(m_state.textObjectCount); }

void CContentParser::MoveTextPosition(double tx, double ty) {
  m_state.textLineMatrix.Translate(tx, ty);
  m_state.textMatrix = m_state.textLineMatrix;
}

void CContentParser::SetFont(std::string_view name, double size) {
  CFont* font = GetResources().GetFont(&GetDocument(), name);
  if (!font || !font->GetEncoding() || font->IsCIDFont()) font = GetDocument().GetDefaultFont();
  if (!font || (font == m_state.font && size == m_state.fontSize)) return;

  m_state.SetFont(*font);
  m_state.fontSize = size;
  m_state.averageGlyphWidth = font->GetAverageWidthCached() * m_state.glyphScale * size;
  m_state.spaceWidth =
      (m_state.compositeFont ? font->GetAverageWidthCached() : font->GetDefaultWidth()) * m_state.glyphScale * size;
}

void CContentParser::ShowTextArray(TOperands elements) {
  for (const CContentOperand& element : elements) {
    if (!element.IsString()) {
      AdjustTextPosition(element.real);
    } else if (!element.text.empty()) {
      ShowString(element.text);
    }
  }
}

void CContentParser::ShowString(std::string_view bytes) {
  if (m_state.font) m_state.AdvanceText(m_state.GetStringAdvance(bytes));
}

double CContentParser::GetTextAdvance(TOperands elements) const {
  double distance = 0;
  for (const CContentOperand& element : elements) {
    distance +=
        element.IsString() ? m_state.GetStringAdvance(element.text) : m_state.GetAdjustmentAdvance(element.real);
  }
  return distance;
}

bool CContentParser::ShowsNoGlyph(TOperands elements) {
  return std::ranges::none_of(
      elements, [](const CContentOperand& element) { return element.IsString() && !element.text.empty(); });
}

void CContentParser::AdjustTextPosition(double adjustment) {
  m_state.AdvanceText(m_state.GetAdjustmentAdvance(adjustment));
}

// A level past the limit is not counted, but readers know no limit, so optional content there hides what it holds.
void CContentParser::BeginMarkedContent(std::string_view tag, TOperands properties) {
  if (++m_markedContentDepth > kMaxMarkedContentDepth)
    ZEB::TraceError(kTraceComponent, "Marked content stack overflow.");
  if (!IsVisible() || m_showAllOptionalContent || tag != "OC") return;
  const std::optional<std::string_view> name = GetPropertiesName(properties);
  if (name && !GetDocument().IsOCMDVisible(GetResources().GetProperties(*name))) m_hiddenLevel = m_markedContentDepth;
}

void CContentParser::EndMarkedContent() {
  if (m_markedContentDepth == 0) return ZEB::TraceError(kTraceComponent, "Marked content stack underflow.");
  if (m_markedContentDepth-- == m_hiddenLevel) m_hiddenLevel = 0;
}

}  // namespace PDF
