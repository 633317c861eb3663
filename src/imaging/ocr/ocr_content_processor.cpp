// SPDX-License-Identifier: Apache-2.0
#include "imaging/ocr/ocr_content_processor.h"

#include <optional>

#include "base/trace.h"
#include "color/images/image.h"
#include "imaging/ocr/ocr_processor.h"
#include "imaging/ocr/recognized_image.h"

namespace PDF {
namespace {

// Copies one content stream while having its images recognised and, in the modes that ask for it,
// dropping text. CopyContent may first run an analysis that lists image placements; the copy then
// walks the stream with m_nextPlacement as a cursor into that list. Text operators go through
// KeepText, which tests the placements still ahead, and a Do goes through ProcessImage, which
// moves the cursor on. What concerns other streams is kept in the COCRProcessor, which the
// processors of nested forms share.
constexpr int kMinImageSize = 10;

}  // namespace

COCRContentProcessor::COCRContentProcessor(CDocument& source, const ZEB::CStreamPtr& content, const CRect& box,
                                           int rotation, CDocument& target, COCRProcessor& processor)
    : CContentCopier(source, content, box, rotation, target, processor), m_processor(processor), m_content(content) {}

// Without an engine ReplaceText keeps the old text, since no new text would take its place.
// RemoveText needs no engine.
bool COCRContentProcessor::RemovesText() const {
  const TOCRMode mode = m_processor.GetOCRSettings().mode;
  return mode == TOCRMode::RemoveText || (mode == TOCRMode::ReplaceText && m_processor.HasEngine());
}

bool COCRContentProcessor::CopyContent(CParserContext* source, CGeneratorContext& target, const ZEB::CStreamPtr& output,
                                       TCompatibility compatibility) {
  const bool looksForText = m_processor.HasEngine() && m_processor.GetOCRSettings().mode == TOCRMode::ImagesWithoutText;
  m_placements.clear();
  m_nextPlacement = 0;
  if (looksForText || RemovesText()) {
    COCRAnalyzer analyzer(*this, m_content);
    m_placements = analyzer.Analyze(source, compatibility);
    // A form's content is copied by a processor of its own, which cannot see the text that this
    // stream draws over the form. The object number in the shared set tells it.
    for (const CImagePlacement& image : analyzer.GetFormImages()) {
      if (image.hasText) m_processor.m_imagesUnderText.insert(image.objectNumber);
    }
  }
  return Copy(source, target, output, compatibility);
}

CObjectPtr COCRContentProcessor::CopyExtGState(const CObjectPtr& state) { return m_processor.CopyContentObject(state); }
CObjectPtr COCRContentProcessor::CopyFont(const CObjectPtr& font) { return m_processor.CopyContentObject(font); }
CObjectPtr COCRContentProcessor::CopyColorSpace(const CObjectPtr& colorSpace) {
  return m_processor.CopyContentObject(colorSpace);
}

// Text.

void COCRContentProcessor::ShowText(std::string_view bytes) {
  const CContentOperand string = CContentOperand::FromString(bytes);
  if (KeepText({&string, 1})) CContentCopier::ShowText(bytes);
}

void COCRContentProcessor::ShowTextArray(TOperands elements) {
  if (KeepText(elements)) CContentCopier::ShowTextArray(elements);
}

bool COCRContentProcessor::KeepText(TOperands elements) {
  CGraphicsState& state = GetState();
  // Text in these modes adds to the clipping path, so dropping it would change what later content
  // shows.
  if (state.textRenderingMode >= kFirstClippingTextMode) return true;
  const bool isInvisible = state.textRenderingMode == kInvisibleTextMode;
  bool isDropped = isInvisible && RemovesText();
  if (!isDropped && m_nextPlacement >= m_placements.size()) return true;

  // The parser's version only moves the text position, which gives the extent of the text before
  // it is decided whether to copy it.
  const CTransformMatrix before = state.textMatrix;
  const CPoint start = CTextExtent::GetPen(state);
  CContentParser::ShowTextArray(elements);
  const CTextExtent text{start, CTextExtent::GetPen(state)};
  // Only images not yet drawn can cover this text: with five placements and the cursor at 2, those
  // at 2, 3 and 4 are tested. While the text is kept the loop goes on, so each placement that
  // contains it is marked for NeedsRecognition.
  for (size_t i = m_nextPlacement; i < m_placements.size() && !isDropped; ++i) {
    CImagePlacement& later = m_placements[i];
    if (!later.Contains(text)) continue;
    later.hasText = true;
    isDropped = later.isOpaque && RemovesText();
  }

  if (isDropped) {
    // The output never showed these glyphs, so its text position is set explicitly; otherwise the
    // next string would start where the dropped one did.
    GetGenerator().SetTextMatrix(state.textMatrix);
  } else {
    // The copier's own show operator advances the position again, so kept text must start from the
    // old matrix or its width would count twice.
    state.textMatrix = before;
  }
  return !isDropped;
}

// Images.

bool COCRContentProcessor::IsCandidate(const CObjectPtr& xobject) const {
  const CImage image(xobject);
  if (!image.IsImage() || xobject.Has("Mask") || xobject.Has("SMask") || xobject.GetObjNumber() <= 0) return false;
  // ISO 32000-1, 9.4.1: text objects do not nest, and a glyph procedure runs inside the one that shows its glyph, where
  // a text layer has no place.
  if (DrawsGlyph()) return false;

  const TOCRMode mode = m_processor.GetOCRSettings().mode;
  if ((mode == TOCRMode::ImagesWithoutText || mode == TOCRMode::ReplaceText) && !m_processor.HasEngine()) return false;
  if (mode == TOCRMode::DocumentsWithoutText && m_processor.m_documentHasText) return false;

  // Both sides must reach the minimum: 10 by 10 passes, a strip of 2000 by 8 does not.
  if (image.GetWidth() >= kMinImageSize && image.GetHeight() >= kMinImageSize) return true;
  ZEB::TraceDebug(kOCRComponent, "Skipping OCR of image %d (image is too small or sliced)", xobject.GetObjNumber());
  return false;
}

// Also keeps step with the placements.
bool COCRContentProcessor::NeedsRecognition(const CObjectPtr& xobject) {
  if (!xobject.IsStream()) return false;
  const int number = xobject.GetObjNumber();
  const bool isCandidate = IsCandidate(xobject);
  const CImagePlacement* placement = nullptr;
  // The cursor moves for a candidate before any of the returns below, even if the image is then
  // skipped. Otherwise the images after it would be paired with the wrong placements.
  if (isCandidate && m_nextPlacement < m_placements.size()) placement = &m_placements[m_nextPlacement++];
  if (!m_processor.HasEngine() || !CImage(xobject).IsImage()) return false;

  const auto skip = [number](std::string_view reason) {
    ZEB::TraceInfo(kOCRComponent, "Skip image %d: %s.", number, reason);
    return false;
  };
  if (!isCandidate) return skip("is no candidate");
  // The insertion is both test and mark: an image drawn on two pages is considered at the first
  // and merely copied at the second.
  if (!m_processor.m_processedImages.insert(number).second) return skip("has been processed before");
  const bool hasText = (placement && placement->objectNumber == number && placement->hasText) ||
                       m_processor.m_imagesUnderText.contains(number);
  if (hasText && m_processor.GetOCRSettings().mode == TOCRMode::ImagesWithoutText) return skip("has OCR text already");
  return true;
}

CObjectPtr COCRContentProcessor::ProcessImage(std::string_view name) {
  const CObjectPtr xobject = GetResources().GetXObject(name);
  if (NeedsRecognition(xobject)) {
    if (CObjectPtr drawn = RecognizeAndDraw(name, xobject)) return drawn;
  }
  return DrawCopy(name, xobject);
}

CObjectPtr COCRContentProcessor::DrawCopy(std::string_view name, const CObjectPtr& xobject) {
  const CObjectPtr copy = m_processor.CopyContentXObject(xobject);
  if (!copy) return {};
  std::string targetName = ShortenLongName(name).value_or(std::string(name));
  // Content that writes into resources it shares with other content, as the glyph procedures of a Type 3 font do,
  // can find its name taken by another image.
  if (const CObjectPtr held = GetTargetResources().Lookup("XObject", targetName);
      held && held.GetObjNumber() != copy.GetObjNumber()) {
    targetName = GetTargetResources().AddXObject(&GetTargetDocument(), copy);
  }
  GetTargetResources().SetResource("XObject", targetName, copy);
  // The call must be qualified: the override in this class would lead back to ProcessImage and
  // recurse.
  CContentCopier::DoXObject(targetName);
  return copy;
}

}  // namespace PDF
