// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <bitset>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "converter/content/content_copier.h"
#include "converter/content/glyph_loops.h"
#include "converter/content/glyph_outlines.h"
#include "converter/content/text_rendering_mode.h"
#include "converter/converter.h"
#include "converter/fonts/font_records.h"
#include "fonts/formats/encodings/encoding_tables.h"
#include "fonts/pdf/font.h"
#include "pdf/content/content_nesting.h"

namespace PDF {
namespace {

using enum TPaintSide;

// Of the height of the text.
constexpr double kEmulatingLineWidth = 0.02;
constexpr double kThousandth = 0.001;

// The most numbers that one number of a text array is split into for PDF/A-1.
constexpr int kMaxAdjustmentParts = 4;

bool IsType3(CFont& font) { return font.GetFontProgramFormat() == FontFormat::Type3; }

// Whether a coloured glyph procedure strokes a path, which the stroke alpha governs rather than the fill alpha. Readers
// paint an uncoloured glyph (d1) as a mask in the colour and alpha of the text (ISO 32000-1, 9.6.5).
class CStrokeSearch final : public CContentParser {
 public:
  CStrokeSearch(CDocument& document, const ZEB::CStreamPtr& content) : CContentParser(document, content) {}

  bool Strokes() {
    CParserContext context(nullptr, {});
    Parse(&context);
    return m_strokes && !m_isUncolored;
  }

  void SetGlyphWidthAndBBox(double, double, double, double, double, double) override { m_isUncolored = true; }
  void StrokePath() override { m_strokes = true; }
  void FillStrokePath() override { m_strokes = true; }

 private:
  bool m_strokes = false;
  bool m_isUncolored = false;
};

bool ShowsStrokedGlyph(CDocument& document, CFont& font, TOperands elements) {
  const CEncoding* encoding = font.GetEncoding();
  if (!encoding) return false;
  // Each glyph is searched once, however often the text shows it.
  std::bitset<kSimpleCodeCount> searched;
  for (const CContentOperand& element : elements) {
    if (!element.IsString()) continue;
    for (const uint8_t code : element.text) {
      if (searched.test(code)) continue;
      searched.set(code);
      const ZEB::CStreamPtr procedure = font.GetCharProc(encoding->GetGlyphName(code));
      if (ZEB::IsUsable(procedure) && CStrokeSearch(document, procedure).Strokes()) return true;
    }
  }
  return false;
}

// Readers move the text position by the input's horizontal scaling, which the output holds back until the next text it
// shows. The state holds the input's scaling while text that the output leaves out moves the position.
class CInputScaling {
 public:
  CInputScaling(CGraphicsState& state, std::optional<double> pending)
      : m_state(state), m_written(state.horizontalScaling) {
    m_state.horizontalScaling = pending.value_or(m_written);
  }
  CInputScaling(const CInputScaling&) = delete;
  CInputScaling& operator=(const CInputScaling&) = delete;
  ~CInputScaling() { m_state.horizontalScaling = m_written; }

 private:
  CGraphicsState& m_state;
  const double m_written;
};

bool NeedsRecoding(const CFontRef& record) {
  return record.IsRemapEnabled() || !record.widthCorrections.empty() || !record.markedWhereUncovered.empty() ||
         record.toCIDFont || record.font.IsComposite();
}

// From the em square of a glyph to user space (ISO 32000-1, 9.4.4).
CTransformMatrix PlaceGlyph(CGraphicsState state, const CTextRecoder::COutlinedGlyph& glyph) {
  state.AdvanceText(glyph.distance);
  CTransformMatrix placement =
      CTransformMatrix(state.fontSize * state.horizontalScaling, 0, 0, state.fontSize, 0, state.textRise) *
      state.textMatrix;
  if (state.verticalWriting) {
    if (const std::optional<CVerticalMetrics> metrics = state.font->GetVerticalMetrics(glyph.code)) {
      placement.Translate(-metrics->vx * kThousandth, -metrics->vy * kThousandth);
    }
  }
  return placement;
}

}  // namespace

// Positions are given whole, so that they do not depend on what has become of the glyphs before.
void CConverterContentCopier::MoveTextPosition(double tx, double ty) {
  CContentParser::MoveTextPosition(tx, ty);
  GetGenerator().SetTextMatrix(GetState().textMatrix);
}

// The move is written whole, and so it is as far as the leading in force here.
void CConverterContentCopier::StartNextLine() {
  TakeLeading();
  CContentParser::StartNextLine();
}

void CConverterContentCopier::SetFont(std::string_view name, double size) {
  CContentParser::SetFont(name, ClipNumber(size));
  const CFont* font = GetState().font;
  if (!font) return;
  // The default font that shows the text in its place is a change that readers of the input do not make, whether the
  // name leads to nothing or to something that is no font.
  if (const CFont* named = GetResources().GetFont(&GetDocument(), name); !named) {
    m_converter.ReportError({TEventKind::Corrupt}, PDF_E_UNKFONT, {{"name", std::string(name)}});
  } else if (named->IsCIDFont()) {
    // ISO 32000-1, 9.7.1: a CIDFont shows text only as the descendant of a Type 0 font. Named by Tf, readers take it
    // as a simple font, with its program; the default font in its place looks otherwise. The finding is the one that
    // the analysis makes of a font of that Subtype.
    m_converter.ReportError({TEventKind::Corrupt}, PDF_E_VALREQ,
                            {{"key", "Subtype"},
                             {"v1", std::string((*named)["Subtype"].GetName())},
                             {"v2", "Type1 or MMType1 or TrueType or Type3 or Type0"}});
  }
  if (const CFontRef* record = font->GetFontRef(); record && (record->dropText || record->allCodesMarked)) return;
  const std::string given =
      name.empty() ? GetResources().AddFont(&GetDocument(), font->GetObject()) : std::string(name);
  WriteFont(ShortenLongName(given).value_or(given));
}

void CConverterContentCopier::ShowText(std::string_view bytes) {
  const CContentOperand string = CContentOperand::FromString(bytes);
  ShowTextArray({&string, 1});
}

void CConverterContentCopier::ShowTextArray(TOperands elements) {
  if (!GetState().font) return;
  // Text that OCR removes moves the position all the same.
  if (const CInputScaling scaling(GetState(), m_pendingHorizontalScaling); !KeepText(elements)) return;
  TakeFont();
  const int mode = GetState().textRenderingMode;
  // ISO 19005-2, 6.2.11.4.1: validators take the font of every text operator as used for rendering, also where the
  // operator shows no glyph, and such a font is not embedded. Showing nothing, the operator only moves the text
  // position, and so does the output. In a clipping mode it adds nothing to the clip: readers leave the clipping path
  // as it was after a text object that clips with no glyph.
  if (ShowsNoGlyph(elements)) return PassHiddenText(elements);
  // The procedure of a Type 3 glyph may stroke as well as fill, in the colours that it inherits from here. Validators
  // walk it also where its text is invisible, and take the colours it inherits as used (ISO 19005-2, 6.2.4.3).
  const bool isType3 = IsType3(*GetState().font);
  // A glyph that shows itself, directly or through other glyphs, never ends. Readers give up on it, and the text is
  // left out there as the analysis reports it. Other glyphs of its own font it may show.
  const TShownGlyphs shown = isType3 ? FollowShownGlyphs(elements) : TShownGlyphs::End;
  if (shown == TShownGlyphs::LeadBack) {
    m_converter.ReportError({TEventKind::Corrupt}, PDF_E_VALPROHIB,
                            {{"key", "CharProcs"}, {"val", "<cyclic reference>"}});
    FlushHorizontalScaling(TClipWarning::Omit);
    return SkipText(elements);
  }
  if (isType3 && (shown == TShownGlyphs::NestTooDeep || IsBeyondContentNesting())) {
    // The analysis of the output, as readers, stops at a glyph nested deeper.
    m_converter.AddMessage({TEventKind::Corrupt}, ZEB::CError(PDF_E_STOPPED).GetMessage());
    FlushHorizontalScaling(TClipWarning::Omit);
    return SkipText(elements);
  }
  if (TextMode::Fills(mode) || isType3) SelectImplicitDeviceGray(Fill);
  if (TextMode::Strokes(mode) || isType3) SelectImplicitDeviceGray(Stroke);

  const CFontRef* record = GetState().font->GetFontRef();
  const bool isDropped = record && record->dropText;
  FlushHorizontalScaling(isDropped || mode == TextMode::kInvisible ? TClipWarning::Omit : TClipWarning::Report);
  if (isDropped) {
    if (TextMode::Clips(mode)) NoteClipGlyphs(false);
    return SkipText(elements);
  }

  if (TextMode::Clips(mode)) MarkClipAtLevel();
  const bool isEmulated = ChooseTextPainting(elements);
  if (record && NeedsRecoding(*record)) {
    WriteRecodedText(elements, *record);
  } else {
    if (TextMode::Clips(mode)) NoteClipGlyphs(true);
    WriteTextOperands(elements);
    CContentParser::ShowTextArray(elements);
  }
  if (isEmulated) {
    RestoreLineStyle();
    GetGenerator().SetTextRenderingMode(GetState().textRenderingMode);
  }
}

// Hidden text moves the text position as readers move it over the text, and the output goes on from there. No text
// operator stands for it: one would need the font and the horizontal scaling of the output to be those of the input,
// which they are not where the font's text is dropped or the scaling is still to be written.
void CConverterContentCopier::PassHiddenText(TOperands elements) {
  {
    const CInputScaling scaling(GetState(), m_pendingHorizontalScaling);
    CContentParser::PassHiddenText(elements);
  }
  TakeTextPlacement();
  GetGenerator().SetTextMatrix(GetState().textMatrix);
}

// Sets the mode and the colours for the text that follows. True if that has also changed the line style.
bool CConverterContentCopier::ChooseTextPainting(TOperands elements) {
  CContentGeneratorEx& generator = GetGenerator();
  CFont& font = *GetState().font;
  const int mode = GetState().textRenderingMode;
  const bool fills = TextMode::Fills(mode), strokes = TextMode::Strokes(mode), clips = TextMode::Clips(mode);

  if (IsType3(font)) {
    // Readers do not agree on what the mode does to the glyphs of a Type 3 font: poppler runs their procedures in every
    // mode but 3 and never clips with them, MuPDF paints them in the stroking colour where the mode strokes and clips
    // with them where it clips. So the mode stays as it is, with both colours, and each reader draws the output as it
    // drew the input.
    TakeRenderingMode();
    const bool runs = mode != TextMode::kInvisible;
    const bool hidesFill = IsSeeThrough(Fill) && IsInvisible(Fill);
    const bool hidesStroke = IsSeeThrough(Stroke) && IsInvisible(Stroke);
    const bool strokesWithin = (hidesFill || hidesStroke) && ShowsStrokedGlyph(GetDocument(), font, elements);
    // MuPDF runs the procedures of coloured glyphs also in mode 3, where a stroke that its alpha hid shows once the
    // alpha goes.
    const bool showsHiddenStroke = hidesStroke && strokesWithin;
    // Glyphs that their fill alpha hid, which the target removes, stay hidden, unless one of them strokes with an
    // alpha that shows it. Only mode 3 hides them from poppler; what MuPDF showed of them in the stroking colour, or
    // clipped with them, is then lost.
    if (runs && hidesFill && (IsInvisible(Stroke) || !strokesWithin)) {
      if (clips || (strokes && !IsInvisible(Stroke)) || showsHiddenStroke) {
        m_converter.ReportTransparencyLoss(PDF_M_PDFA_EVNT_TRANSPCA);
      }
      generator.SetTextRenderingMode(TextMode::kInvisible);
      return false;
    }
    // A stroke that its alpha hid is left out of a mode that also fills, which both readers then draw as before. Where
    // the mode only strokes, poppler fills the glyphs and MuPDF showed nothing; and the alphas of what the procedures
    // paint themselves go with the target.
    const bool dropsStroke = strokes && hidesStroke && fills;
    if ((strokes && hidesStroke && !fills) || (runs ? strokesWithin : showsHiddenStroke)) {
      m_converter.ReportTransparencyLoss(PDF_M_PDFA_EVNT_TRANSPCA);
    }
    generator.SetTextRenderingMode(dropsStroke ? mode - TextMode::kFillStroke : mode);
    if (strokes && !dropsStroke) ApplyRequested(Stroke);
    if (runs) ApplyRequested(Fill);
    return false;
  }
  // Text at size 0 paints nothing, and readers find it in the mode it is shown in: MuPDF finds no text that is both
  // invisible and of size 0. In a clipping mode its glyphs, which enclose nothing, clip away what follows (ISO 32000-1,
  // 9.3.6), as MuPDF draws it. So the mode stays as it is, and no colour is written for it.
  if (GetState().fontSize == 0) {
    TakeFontSize();
    if (generator.GetState().textRenderingMode != CGraphicsState::kUndefined) {
      TakeRenderingMode();
      generator.SetTextRenderingMode(mode);
    }
    return false;
  }
  if ((fills || strokes) && !(clips && strokes) && (!fills || IsInvisible(Fill)) && (!strokes || IsInvisible(Stroke))) {
    TakeRenderingMode();
    generator.SetTextRenderingMode(TextMode::kInvisible + (clips ? TextMode::kClip : 0));
    return false;
  }

  const CFontRef* record = font.GetFontRef();
  const bool isBold = record && record->descRef && record->descRef->simulateBold;
  if (fills && !strokes && (isBold || IsSeeThrough(Fill)) && HasRequestedPaint(Fill)) {
    if (IsSeeThrough(Fill)) ReportOpaquePainting();
    EmulateByStroke(mode + (IsSeeThrough(Fill) ? TextMode::kStroke : TextMode::kFillStroke));
    return true;
  }

  if (strokes) ApplyRequested(Stroke);
  if (fills) ApplyRequested(Fill);
  if (generator.GetState().textRenderingMode != CGraphicsState::kUndefined) {
    TakeRenderingMode();
    generator.SetTextRenderingMode(mode);
  }
  return false;
}

// A stroke in the fill colour makes text bold, or alone lets what is beneath it show through.
void CConverterContentCopier::EmulateByStroke(int mode) {
  const CGraphicsState& state = GetState();
  if (TextMode::Fills(mode)) ApplyRequested(Fill);
  StrokeInFillColor();
  TakeFontSize();
  const double height = std::hypot(state.textMatrix.c, state.textMatrix.d) * std::abs(state.fontSize);
  CContentGeneratorEx& generator = GetGenerator();
  generator.SetDash({});
  generator.SetTextRenderingMode(mode);
  generator.SetLineWidth(FitToLimits(height * kEmulatingLineWidth, m_limits, nullptr));
}

// Text in another font may follow on the line.
void CConverterContentCopier::SkipText(TOperands elements) {
  CContentParser::ShowTextArray(elements);
  TakeTextPlacement();
  GetGenerator().SetTextMatrix(GetState().textMatrix);
}

// The text written next is written for the font in force here.
void CConverterContentCopier::TakeFont() {
  if (GetState().font == GetParserContext()->initialState.font) m_takenStyle = m_takenStyle | TInheritedStyle::Font;
}

void CConverterContentCopier::TakeLeading() {
  if (GetState().leading == GetParserContext()->initialState.leading) {
    m_takenStyle = m_takenStyle | TInheritedStyle::Leading;
  }
}

// The mode written next is the one in force here, or follows from it.
void CConverterContentCopier::TakeRenderingMode() {
  if (GetState().textRenderingMode == GetParserContext()->initialState.textRenderingMode) {
    m_takenStyle = m_takenStyle | TInheritedStyle::RenderingMode;
  }
}

// What is written next places glyphs, or the text after them, by the text state in force here.
void CConverterContentCopier::TakeTextPlacement() {
  TakeFontSize();
  TakeSpacings();
}

// The spacings, scaling, rise and mode in force here, which a form drawn here may place its text by at a size of its
// own.
void CConverterContentCopier::TakeSpacings() {
  const CGraphicsState& state = GetState();
  const CGraphicsState& inherited = GetParserContext()->initialState;
  if (state.charSpacing == inherited.charSpacing || state.wordSpacing == inherited.wordSpacing ||
      state.horizontalScaling == inherited.horizontalScaling || state.textRise == inherited.textRise ||
      state.textRenderingMode == inherited.textRenderingMode) {
    m_takenStyle = m_takenStyle | TInheritedStyle::TextPlacement;
  }
}

void CConverterContentCopier::TakeFontSize() {
  if (GetState().fontSize == GetParserContext()->initialState.fontSize) {
    m_takenStyle = m_takenStyle | TInheritedStyle::FontSize;
  }
}

void CConverterContentCopier::WriteRecodedText(TOperands elements, const CFontRef& record) {
  CGraphicsState& state = GetState();
  CContentGeneratorEx& generator = GetGenerator();
  m_recoder.SetUnderActualText(IsUnderActualText());
  m_recoder.Recode(elements, state, record, generator.GetState().font);
  if (m_recoder.HasInvalidCodes() && state.textRenderingMode != TextMode::kInvisible) {
    m_converter.ReportEvent(PDF_M_PDFA_EVNT_TJCODES, {{"font", state.font->GetNameW()}});
  }

  const TOperands kept = m_recoder.GetOperands();
  if (TextMode::Clips(state.textRenderingMode)) NoteClipGlyphs(!kept.empty());
  if (kept.empty() || m_recoder.UsesSpacing() || !m_recoder.GetOutlinedGlyphs().empty()) TakeTextPlacement();
  const bool isOutlined = DrawOutlines(m_recoder.GetOutlinedGlyphs());
  // A code taken out of the text for its outline is no text any longer, also where that outline draws nothing (an
  // empty .notdef, invisible text).
  if (!m_recoder.GetOutlinedGlyphs().empty()) {
    m_converter.ReportEvent(PDF_M_PDFA_EVNT_TJOUTLINES, {{"font", state.font->GetNameW()}});
  }
  if (isOutlined && !kept.empty()) {
    if (TextMode::Clips(generator.GetState().textRenderingMode)) m_converter.ReportEvent(PDF_M_PDFA_EVNT_TJOUTLINECLIP);
    generator.SetTextMatrix(state.textMatrix);
  }
  WriteTextOperands(kept);
  state.AdvanceText(m_recoder.GetAdvance());
  if (kept.empty()) generator.SetTextMatrix(state.textMatrix);
}

// True if anything was drawn, which ends the text object.
bool CConverterContentCopier::DrawOutlines(std::span<const CTextRecoder::COutlinedGlyph> glyphs) {
  const CGraphicsState& state = GetState();
  CContentGeneratorEx& generator = GetGenerator();
  const int written = generator.GetState().textRenderingMode;
  // Where no mode is written yet (the start of a form's content), the one in force is inherited and the parser holds
  // it. Taken as 0, it would fill glyphs that the input strokes or hides, in a colour that was never chosen.
  const int mode = written != CGraphicsState::kUndefined ? written : state.textRenderingMode;
  if (mode == TextMode::kInvisible) return false;

  bool drawn = false;
  for (const CTextRecoder::COutlinedGlyph& glyph : glyphs) {
    drawn |= DrawGlyphOutline(generator, *state.font, glyph.code, PlaceGlyph(state, glyph));
  }
  if (!drawn) return false;

  generator.SetFillEvenOdd(false);
  generator.SetClipEvenOdd(false);
  if (TextMode::Clips(mode)) generator.Clip();
  if (TextMode::Fills(mode)) {
    TextMode::Strokes(mode) ? generator.FillStrokePath() : generator.FillPath();
  } else {
    TextMode::Strokes(mode) ? generator.StrokePath() : generator.EndPath();
  }
  return true;
}

void CConverterContentCopier::NoteClipGlyphs(bool kept) {
  if (kept) {
    m_textClip = TTextClip::Glyphs;
  } else if (m_textClip == TTextClip::None) {
    m_textClip = TTextClip::Emptied;
  }
}

void CConverterContentCopier::BeginText() {
  m_textClip = TTextClip::None;
  COCRContentProcessor::BeginText();
}

// ISO 32000-1, 9.3.6: the glyphs of a text object in a clipping mode make the clipping path, so that what the input
// clips with glyphs that draw nothing (a .notdef without outline), readers hide. A text object without glyphs leaves
// the clipping path as it was: where the copy has taken out every glyph of one, an empty path clips in their place, and
// its level keeps its q as for any other clip.
void CConverterContentCopier::EndText() {
  COCRContentProcessor::EndText();
  if (std::exchange(m_textClip, TTextClip::None) != TTextClip::Emptied) return;
  MarkClipAtLevel();
  CContentGeneratorEx& generator = GetGenerator();
  generator.Rectangle(0, 0, 0, 0);
  generator.SetClipEvenOdd(false);
  generator.Clip();
  generator.EndPath();
}

// Leaves the parser's text position alone.
void CConverterContentCopier::WriteTextOperands(TOperands elements) {
  if (elements.empty()) return;
  ResumeTextIfEnded();
  const auto fits = [this](const CContentOperand& element) {
    return element.IsString() ? element.text.size() <= GetStringLimit() : PDF::IsWithinLimits(element.real, m_limits);
  };
  if (elements.size() == 1 && fits(elements[0]) && elements[0].IsString()) {
    GetGenerator().ShowText(elements[0].text);
  } else if (std::ranges::all_of(elements, fits)) {
    GetGenerator().ShowTextArray(elements);
  } else {
    GetGenerator().ShowTextArray(FitOperands(elements));
  }
}

// ISO 19005-1, 6.1.12 and ISO 19005-2, 6.1.13 limit the length of a string.
size_t CConverterContentCopier::GetStringLimit() const { return m_converter.GetStringLimit(); }

// A string too long for PDF/A goes on in the next, which cuts no code in two; strings that follow each other in a TJ
// array show their glyphs as one string does.
std::vector<CContentOperand> CConverterContentCopier::FitOperands(TOperands elements) {
  std::vector<CContentOperand> fitted;
  const CGraphicsState& written = GetGenerator().GetState();
  for (const CContentOperand& element : FitAdjustments(elements)) {
    if (!element.IsString()) {
      fitted.push_back(element);
      continue;
    }
    for (std::string_view rest = element.text; !rest.empty();) {
      const size_t length =
          written.font ? written.CutBetweenCodes(rest, GetStringLimit()) : std::min(rest.size(), GetStringLimit());
      fitted.push_back(CContentOperand::FromString(rest.substr(0, length)));
      rest.remove_prefix(length);
    }
  }
  return fitted;
}

CConverterContentCopier::TShownGlyphs CConverterContentCopier::FollowShownGlyphs(TOperands elements) {
  const CCopyState& state = m_converter.GetCopyState();
  if (state.openGlyphs.GetCount() == 0) return TShownGlyphs::End;
  CGlyphLoopSearch search(GetDocument(), state.openGlyphs, state.glyphsOpenOutsideFont);
  int levels = 0;
  for (const CContentOperand& element : elements) {
    if (!element.IsString()) continue;
    const std::optional<int> opened = search.Follow(*GetState().font, element.text, GetResources().GetObject());
    if (!opened) return TShownGlyphs::LeadBack;
    levels = std::max(levels, *opened);
  }
  // The glyphs of a font whose copy is being made are copied beside each other, not within the glyph that shows them,
  // and so what they open is counted here.
  const bool isOpen = state.openType3Fonts.Contains(GetState().font);
  return isOpen && GetContentNesting() + levels > CContentNesting::kMaxDepth ? TShownGlyphs::NestTooDeep
                                                                             : TShownGlyphs::End;
}

// A number beyond the limits of PDF/A-1 becomes several that add up to it. One that would need more is written as its
// integer part, which ISO 19005-1, 6.1.12 allows up to 2^31-1, and its fraction: split, a width of a font beyond all
// reason would put millions of numbers after every glyph.
std::vector<CContentOperand> CConverterContentCopier::FitAdjustments(TOperands elements) {
  std::vector<CContentOperand> fitted;
  for (const CContentOperand& element : elements) {
    if (element.IsString()) {
      fitted.push_back(element);
      continue;
    }
    if (m_limits == TNumberLimits::General) {
      fitted.push_back(CContentOperand::FromReal(ClipNumber(element.real)));
      continue;
    }
    double rest = ClampToLimits(element.real, TNumberLimits::General, this);
    if (m_limits == TNumberLimits::PdfA1 && std::abs(rest) > kMaxAdjustmentParts * kPdfA1NumberLimit) {
      const double whole = std::trunc(rest);
      fitted.push_back(CContentOperand::FromReal(whole));
      if (whole != rest) fitted.push_back(CContentOperand::FromReal(rest - whole));
      continue;
    }
    for (; !PDF::IsWithinLimits(rest, m_limits); rest -= fitted.back().real) {
      fitted.push_back(CContentOperand::FromReal(ClampToLimits(rest, m_limits)));
    }
    fitted.push_back(CContentOperand::FromReal(rest));
  }
  return fitted;
}

}  // namespace PDF
