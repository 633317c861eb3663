#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "color/spaces/color.h"
#include "stamps/stamper.h"

namespace PDF {

// Which images are recognised, and what becomes of the text that is there. The API stores any number.
enum class TOCRMode : int32_t { ImagesWithoutText = 1, ReplaceText = 2, RemoveText = 3, DocumentsWithoutText = 4 };

struct COCRSettings {
  TOCRMode mode = TOCRMode::ImagesWithoutText;
  // Without components the recognised text is invisible.
  DOC::CColor textColor;
  // Of every image that the chain encodes with loss, recognised or not.
  int32_t imageQuality = 80;
  double resolutionDPI = 300;
  // Images are downsampled from this resolution on; never if it is negative.
  double thresholdDPI = 400;
  bool reembedImages = false;
  bool bitonalRecognition = false;
  bool deskewImage = false;
  bool rotatePage = false;
  bool embedBarcodes = false;
};

// The layer of the copier chain that adds recognised text to scanned images.
class COCRProcessor : public CStamper {
 public:
  using CStamper::CStamper;

  COCRSettings& GetOCRSettings() { return m_ocrSettings; }
  const COCRSettings& GetOCRSettings() const { return m_ocrSettings; }

  // "plugin" or "plugin@parameters". A failure leaves no engine, and its reason as the error text.
  bool SetEngine(std::u16string_view text);
  bool HasEngine() const { return false; }
  // For a nested conversion, which must end before the lender does: takes its settings and uses its engine.
  void BorrowOCR(const COCRProcessor& lender);

  // Whether recognising an image has failed since the flag was cleared.
  bool HasOCRFailed() const { return m_ocrFailed; }
  void ClearOCRFailed() { m_ocrFailed = false; }
  const std::u16string& GetOCRErrorText() const { return m_ocrErrorText; }

  // The number of pages begun, and the Rotate of the last of them.
  int GetPageCounter() const { return m_pageCounter; }
  int GetPageRotation() const { return m_pageRotation; }

  // How a content copier has an XObject, or any other object that the content names, copied.
  virtual CObjectPtr CopyContentXObject(const CObjectPtr& xobject) { return Traverse(xobject); }
  virtual CObjectPtr CopyContentObject(const CObjectPtr& object) { return Traverse(object); }

  // At the end of every conversion.
  void Reset();

 protected:
  void BeginPage(int rotation);
  void SetDocumentHasText(bool hasText) { m_documentHasText = hasText; }

 private:
  COCRSettings m_ocrSettings;
  int m_pageCounter = 0;
  int m_pageRotation = 0;
  bool m_documentHasText = false;
  bool m_ocrFailed = false;
  std::u16string m_ocrErrorText;
};

}  // namespace PDF
