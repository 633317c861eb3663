// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "pdf/content/content_nesting.h"
#include "pdf/content/extractor/content_parser_ex.h"
#include "pdf/document/page.h"

namespace PDF {

class CAnnotation;

class CExtractorContext : public CParserContext {
 public:
  // The page, which supplies the annotations, is one that the document has handed out.
  CExtractorContext(CDocument* document, CObjectPtr resourceDictionary, const CPage& ownPage)
      : CParserContext(document, std::move(resourceDictionary)), page(ownPage) {}

  CPage page;
};

// Finds the images of one page wherever they are drawn: in its content, in forms, in coloured tiling patterns and in
// the appearances of its annotations.
//
//   CContentExtractor extractor(document, page.GetContents(), page.GetCropBox(), page.GetRotate());
//   CExtractorContext context(&document, page.GetResources(), page);
//   extractor.SetContext(&context);
//   extractor.Reset(TPageTransform::Apply);
//   while (const CImage* image = extractor.GetNextImage()) ... extractor.GetCurrentItem().state.ctm ...
class CContentExtractor : public CContentParserEx {
 public:
  using CContentParserEx::CContentParserEx;

  void Reset(TPageTransform transform);
  // Null at the end. The image belongs to the current item.
  CImage* GetNextImage();
  // EndOfInput comes after the last annotation.
  Token ParseOperators() override;

  void RestoreGraphicsState() override;
  void DoForm(std::string_view name) override;
  void SetStrokeColor(const DOC::CColor& color, TPatternName pattern) override;
  void SetFillColor(const DOC::CColor& color, TPatternName pattern) override;

 private:
  // Content that is drawn from within other content.
  struct CDescent {
    CObjectPtr owner;
    CObjectLockGuard lock;
    ZEB::CStreamPtr content;
    std::unique_ptr<CParserContext> context;
  };

  // A descent that is under way, and where the enclosing content stood.
  struct CLevel {
    CDescent descent;
    CParserContext* outerContext;
    ZEB::CObjectPtr<ZEB::CBufferedInputStream> outerInput;
    CSavedToken outerToken;
    TGraphicsObject outerGraphicsObject;
    size_t savedStateCount;
    size_t markedContentCount;
  };

  bool PrepareDescent(const CObjectPtr& owner, const CTransformMatrix& matrix);
  void PreparePattern(const CPaint& paint);
  bool PrepareNextAnnotation();
  CObjectPtr GetAppearanceToExtract(CAnnotation& annotation);
  void QueueAnnotationText(const CAnnotation& annotation);
  void PushLevel();
  void PopLevel();
  CPage GetPage() const;

  std::optional<CDescent> m_prepared;
  std::vector<CLevel> m_levels;
  CContentNesting m_nesting;
  CTransformMatrix m_pageMatrix;
  int m_nextAnnotation = 0;
};

}  // namespace PDF
