// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/extractor/content_extractor.h"

#include <algorithm>

#include "annotations/annotation.h"
#include "base/trace.h"
#include "color/spaces/color_space.h"
#include "pdf/content/parser/content_reader.h"
#include "pdf/document/document.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/error.h"

namespace PDF {
namespace {

// Walks the page content, the forms and coloured tiling patterns it uses and then the appearances
// of the page's annotations, so that a caller sees them as one stream of items. An operator or
// annotation that leads to nested content only fills m_prepared; the next ParseOperators() turns
// that into a level and points the scanner at the nested stream. When that stream ends, the level
// is popped and the enclosing content goes on where it stood. Reset() has to run first, because it
// takes the page matrix that patterns and annotations build on.
constexpr std::string_view kComponent = "PDF Extractor";
constexpr int kTilingPattern = 1;
constexpr int kColoredPaintType = 1;

// These get an appearance if they have none.
constexpr TAnnotationSubtype kDrawnSubtypes[] = {
    TAnnotationSubtype::FileAttachment, TAnnotationSubtype::Sound,       TAnnotationSubtype::Movie,
    TAnnotationSubtype::Screen,         TAnnotationSubtype::PrinterMark, TAnnotationSubtype::TrapNet,
    TAnnotationSubtype::Watermark,      TAnnotationSubtype::ThreeD,      TAnnotationSubtype::Unknown};

// ISO 32000-1, 12.5.5.
CTransformMatrix PlaceAppearance(const CObjectPtr& appearance, const CRect& rect) {
  const CTransformMatrix matrix = ReadMatrix(appearance["Matrix"]);
  const CObjectPtr ownBox = appearance["BBox"];
  const CRect box = matrix.TransformRect(ownBox ? ReadRect(ownBox) : CRect(0, 0, rect.GetWidth(), rect.GetHeight()));
  const double scaleX = box.GetWidth() != 0 ? rect.GetWidth() / box.GetWidth() : 0;
  const double scaleY = box.GetHeight() != 0 ? rect.GetHeight() / box.GetHeight() : 0;
  // For a box from x = 10 to 60 and a rectangle from 100 to 200, scaleX is 2 and the offset is 100
  // - 10 * 2 = 80, so 10 lands on 100 and 60 on 200.
  return matrix * CTransformMatrix(scaleX, 0, 0, scaleY, rect.x1 - box.x1 * scaleX, rect.y1 - box.y1 * scaleY);
}

}  // namespace

void CContentExtractor::Reset(TPageTransform transform) {
  // A prepared descent already holds a saved state, a lock and a nesting entry. Making it a level
  // lets PopLevel() give all three back.
  if (m_prepared) PushLevel();
  while (!m_levels.empty()) PopLevel();
  while (!m_optionalLevels.empty()) EndMarkedContent();
  ClearSavedStates();
  GetState().Reset();
  // Closing marked content queues items, so the queue can be emptied only after the loops above.
  m_queue.clear();
  m_currentItem = CContentItem();
  m_extractImages = false;
  m_annotationFlags = CContentItem::kPageContent;
  m_nextAnnotation = 0;
  m_nesting.RenewBudget();
  Restart(transform);
  m_pageMatrix = GetState().ctm;
}

CImage* CContentExtractor::GetNextImage() {
  m_extractImages = true;
  m_currentItem = CContentItem();
  while (!m_currentItem.image) {
    if (const Token last = ParseOperators(); last == Token::EndOfInput || last == Token::Invalid) break;
  }
  return m_currentItem.image.get();
}

Token CContentExtractor::ParseOperators() {
  for (;;) {
    // The scanner changes its input here and not in the operator's handler, which still runs on
    // the enclosing content.
    if (m_prepared) PushLevel();
    const Token last = CContentParserEx::ParseOperators();
    if (last != Token::EndOfInput && last != Token::Invalid) return last;
    if (!m_levels.empty()) {
      PopLevel();
    } else if (!PrepareNextAnnotation()) {
      return Token::EndOfInput;
    }
  }
}

CPage CContentExtractor::GetPage() const {
  const auto* context = dynamic_cast<const CExtractorContext*>(GetParserContext());
  // With any other kind of context the page is empty, and no annotations are visited.
  return context ? context->page : CPage();
}

// Saves the state and gives it the matrix. False if the content must not be entered.
bool CContentExtractor::PrepareDescent(const CObjectPtr& owner, const CTransformMatrix& matrix) {
  // The lock is held while the owner's content is open, so a form that draws itself is refused
  // here. Both tests precede the save, so a refusal leaves the graphics state alone.
  if (owner.IsLocked() || !m_nesting.Enter(owner)) return false;
  SaveGraphicsState();
  GetState().ctm = matrix;
  const CObjectPtr resources = owner["Resources"];
  auto context = std::make_unique<CExtractorContext>(&GetDocument(), resources ? resources : GetResources().GetObject(),
                                                     GetPage());
  context->owner = owner;
  // Copied after the matrix is set, because PreparePattern() uses this matrix as the anchor for
  // patterns named inside.
  context->initialState = GetState();
  m_prepared.emplace(CDescent{owner, CObjectLockGuard(owner), owner.GetDecodedStream(), std::move(context)});
  return true;
}

void CContentExtractor::PushLevel() {
  CScanner& scanner = GetScanner();
  const CLevel& level =
      m_levels.emplace_back(CLevel{std::move(*m_prepared), GetParserContext(), scanner.GetInput(), scanner.GetToken(),
                                   m_graphicsObject, GetSavedStates().size(), m_optionalLevels.size()});
  m_prepared.reset();
  // The context lives on the heap, so this pointer stays valid when m_levels grows and moves its
  // elements.
  SetContext(level.descent.context.get());
  ResetGraphicsObject();
  scanner.SetInput(ZEB::MakeObject<CContentReader>(level.descent.content));
  scanner.NextToken();
}

void CContentExtractor::PopLevel() {
  const CLevel& level = m_levels.back();
  while (m_optionalLevels.size() > level.markedContentCount) EndMarkedContent();
  SetContext(level.outerContext);
  // savedStateCount includes the save made by PrepareDescent(). With a count of 3 and two saves
  // left open the size is 5, and the loop restores down to 2, back to the state of the enclosing
  // content. It names the base method, since the override would stop at 3.
  if (GetSavedStates().size() != level.savedStateCount) ZEB::TraceError(kComponent, "Unbalanced save/restore.");
  while (GetSavedStates().size() >= level.savedStateCount) CContentParser::RestoreGraphicsState();

  ResetGraphicsObject();
  m_graphicsObject = level.outerGraphicsObject;
  GetScanner().SetInput(level.outerInput);
  GetScanner().SetToken(level.outerToken);
  m_nesting.Leave(level.descent.owner);
  m_levels.pop_back();
}

// Nested content cannot reach the states of the content that draws it.
void CContentExtractor::RestoreGraphicsState() {
  if (!m_levels.empty() && GetSavedStates().size() == m_levels.back().savedStateCount) {
    return ZEB::TraceError(kComponent, "Unbalanced save/restore.");
  }
  CContentParser::RestoreGraphicsState();
}

void CContentExtractor::DoForm(std::string_view name) {
  const CObjectPtr form = GetResources().GetXObject(name);
  if (!PrepareDescent(form, ReadMatrix(form["Matrix"]) * GetState().ctm)) {
    ReportError(CError(PDF_E_RECURXOBJ, {{"name", name}}));
  }
}

void CContentExtractor::SetStrokeColor(const DOC::CColor& color, TPatternName pattern) {
  CContentParser::SetStrokeColor(color, pattern);
  PreparePattern(GetState().stroke);
}

void CContentExtractor::SetFillColor(const DOC::CColor& color, TPatternName pattern) {
  CContentParser::SetFillColor(color, pattern);
  PreparePattern(GetState().fill);
}

// Patterns are entered when they are chosen as a colour, whether or not anything is painted with
// them.
void CContentExtractor::PreparePattern(const CPaint& paint) {
  const CObjectPtr pattern = paint.pattern;
  if (!pattern || paint.colorSpace->GetFamily() != DOC::TColorSpaceFamily::ePattern ||
      pattern["PatternType"].GetIntegerValue() != kTilingPattern ||
      pattern["PaintType"].GetIntegerValue() != kColoredPaintType) {
    return;
  }
  // A pattern is anchored to the content that names it, whatever the current matrix is.
  const CTransformMatrix& anchor = m_levels.empty() ? m_pageMatrix : GetParserContext()->initialState.ctm;
  PrepareDescent(pattern, ReadMatrix(pattern["Matrix"]) * anchor);
}

// False if there is none left.
bool CContentExtractor::PrepareNextAnnotation() {
  const CPage page = GetPage();
  if (!page || m_nextAnnotation >= CDocument::GetPageAnnotationCount(page)) return false;
  // The index moves on before the tests, so a skipped annotation is not met again. Returning true
  // without a prepared descent makes ParseOperators() meet the end of input once more and ask for
  // the next annotation.
  CAnnotation* annotation = CDocument::GetPageAnnotation(page, m_nextAnnotation++);
  if (!annotation || (ShowsAllOptionalContent() && !annotation->IsVisible())) return true;

  while (!m_optionalLevels.empty()) EndMarkedContent();
  GetState().Reset();
  GetState().ctm = m_pageMatrix;
  m_annotationFlags = static_cast<int32_t>(annotation->GetFlags().GetBits());
  QueueAnnotationText(*annotation);
  if (const CObjectPtr appearance = GetAppearanceToExtract(*annotation)) {
    PrepareDescent(appearance, PlaceAppearance(appearance, annotation->GetRect()) * m_pageMatrix);
  }
  return true;
}

CObjectPtr CContentExtractor::GetAppearanceToExtract(CAnnotation& annotation) {
  const auto getNormal = [&] {
    return annotation.GetAppearance(TAppearanceKind::Normal, annotation.GetAppearanceState());
  };
  if (const CObjectPtr appearance = getNormal()) {
    // NeedAppearances asks for fresh field appearances, so the stored one is left out for text and
    // choice fields.
    const bool isStale =
        annotation.IsTextOrChoiceWidget() && GetDocument().GetAcroForm()["NeedAppearances"].GetBooleanValue();
    return isStale ? CObjectPtr() : appearance;
  }
  if (std::ranges::find(kDrawnSubtypes, annotation.GetSubtype()) == std::end(kDrawnSubtypes)) return {};
  annotation.CreateAppearance(TAppearanceKind::Normal, annotation.GetAppearanceState(), TAppearanceFonts::Standard);
  return getNormal();
}

void CContentExtractor::QueueAnnotationText(const CAnnotation& annotation) {
  // The name of the appearance state comes first; a field value is used only for a widget that has
  // neither a state nor a normal appearance.
  std::u16string text = ConvertToWide(annotation.GetAppearanceState().value_or("")).text;
  if (text.empty() && annotation.IsWidget() && !annotation.GetAppearance(TAppearanceKind::Normal)) {
    if (const CObjectPtr value = annotation.GetInheritedFieldValue("V", {}); value.IsString()) text = value.GetText();
  }
  if (text.empty()) return;

  auto run = std::make_unique<CText>(GetDocument().GetDefaultFont());
  run->SetText(text);
  run->textMatrix.Translate(annotation.GetRect().x1, annotation.GetRect().y1);
  QueueItem().text = std::move(run);
}

}  // namespace PDF
