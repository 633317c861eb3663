// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "imaging/ocr/placement_analysis.h"
#include "pdf/content/copier/content_copier.h"

namespace TIFF {
struct COCRImage;
class IOcrElement;
}  // namespace TIFF

namespace PDF {

class CImageResolutionInfo;
class COCRProcessor;
struct CRecognizedImage;

// A content copier that recognises the images it meets, and drops the text that a new text layer replaces.
class COCRContentProcessor : public CContentCopier {
 public:
  COCRContentProcessor(CDocument& source, const ZEB::CStreamPtr& content, const CRect& box, int rotation,
                       CDocument& target, COCRProcessor& processor);

  // Copy, after the analysis that the OCR mode asks for.
  bool CopyContent(CParserContext* source, CGeneratorContext& target, const ZEB::CStreamPtr& output,
                   TCompatibility compatibility = TCompatibility::Off);

  // Whether this is an image of a kind that is recognised.
  bool IsCandidate(const CObjectPtr& xobject) const;
  // Whether the content is drawn by a glyph procedure, inside the text object that shows the glyph.
  virtual bool DrawsGlyph() const { return false; }

  void DoXObject(std::string_view name) override { ProcessImage(name); }
  void ShowText(std::string_view bytes) override;
  void ShowTextArray(TOperands elements) override;

 protected:
  CObjectPtr CopyExtGState(const CObjectPtr& state) override;
  CObjectPtr CopyColorSpace(const CObjectPtr& colorSpace) override;
  CObjectPtr CopyFont(const CObjectPtr& font) override;

  // Whether a TJ with these elements is copied. If not, the text position has been moved over them.
  bool KeepText(TOperands elements);
  // Handles a Do: draws a copy of the XObject, or the engine's image, and any recognised text. Returns what it drew.
  CObjectPtr ProcessImage(std::string_view name);

 private:
  struct CRecognition;

  bool RemovesText() const;
  bool NeedsRecognition(const CObjectPtr& xobject);
  CObjectPtr DrawCopy(std::string_view name, const CObjectPtr& xobject);

  // Empty if the image was not recognised, and nothing was drawn.
  CObjectPtr RecognizeAndDraw(std::string_view name, const CObjectPtr& image);
  bool Prepare(CImageResolutionInfo& prepared, TIFF::COCRImage& record, int orientation);
  CObjectPtr DrawRecognition(std::string_view name, const CRecognition& recognition);
  bool BeginMembershipOf(const CObjectPtr& image);
  CObjectPtr Reembed(const CRecognition& recognition);
  CObjectPtr DrawDeskewed(std::string_view name, const CRecognition& recognition);
  void DrawText(TIFF::IOcrElement& text, const CRecognizedImage& image);
  void SetTextColor(const DOC::CColor& color);

  COCRProcessor& m_processor;
  ZEB::CStreamPtr m_content;
  std::vector<CImagePlacement> m_placements;
  size_t m_nextPlacement = 0;
};

}  // namespace PDF
