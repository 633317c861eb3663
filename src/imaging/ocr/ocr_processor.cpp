#include "imaging/ocr/ocr_processor.h"

#include "base/format.h"

namespace PDF {

bool COCRProcessor::SetEngine(std::u16string_view text) {
  m_ocrErrorText = ZEB::FormatW(u"Plugin '%s' not found", text.substr(0, text.find(u'@')));
  return false;
}

void COCRProcessor::BorrowOCR(const COCRProcessor& lender) { m_ocrSettings = lender.m_ocrSettings; }

void COCRProcessor::Reset() {
  m_pageCounter = 0;
  ResetStamps();
}

void COCRProcessor::BeginPage(int rotation) {
  ++m_pageCounter;
  m_pageRotation = rotation;
}

}  // namespace PDF
