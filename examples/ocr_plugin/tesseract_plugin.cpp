// SPDX-License-Identifier: Apache-2.0
// An OCR plug-in over Tesseract. Languages are given as "eng+deu", and a parameter as "variable=value".

#include <quarnel/ocr_plugin.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>
#include <new>
#include <string>

namespace {

std::u16string ToUtf16(const char* utf8) {
  std::u16string text;
  for (const char32_t c : tesseract::UNICHAR::UTF8ToUTF32(utf8)) {
    if (c > 0xFFFF) text += static_cast<char16_t>(0xD7C0 + (c >> 10));
    text += static_cast<char16_t>(c > 0xFFFF ? 0xDC00 + (c & 0x3FF) : c);
  }
  return text;
}

// Runs one job at a time, which is all that the library asks for.
class CEngine final : public TIFF::IOCREngine {
 public:
  CEngine() { SetLanguages("eng"); }

  bool IsValid() override { return m_ready; }
  const char16_t* GetErrorMessage() override { return m_error; }

  bool SetLanguages(const char* languages) override {
    m_ready = m_api.Init(nullptr, languages) == 0;
    m_api.SetPageSegMode(tesseract::PSM_AUTO);
    return m_ready || Fail(u"The language data are not installed");
  }

  bool SetParams(const char* parameter) override {
    const std::string text = parameter;
    const size_t equals = text.find('=');
    return (equals != text.npos && m_api.SetVariable(text.substr(0, equals).c_str(), parameter + equals + 1)) ||
           Fail(u"Unknown parameter");
  }

  uint32_t Recognize(TIFF::COCRImage* image, uint8_t) override {
    if (!m_ready) return 0;
    try {
      m_api.SetImage(image->pixels, image->width, image->height, image->bitsPerPixel / 8, image->bytesPerRow);
      m_api.SetSourceResolution(static_cast<int>(image->yResolution));
      if (m_api.Recognize(nullptr) != 0) return Fail(u"Recognition failed");
      CollectWords(72 / image->yResolution);
      return 1;
    } catch (const std::bad_alloc&) {
      return Fail(u"Out of memory");
    }
  }

  int32_t GetStatus(uint32_t, uint8_t) override { return TIFF::eOcrDone; }
  TIFF::IOcrElement* GetText(uint32_t) override { return m_page.get(); }
  TIFF::COCRImage* GetImage(uint32_t) override { return nullptr; }
  void ReleaseResult(uint32_t) override { m_page.reset(); }

 private:
  bool Fail(const char16_t* reason) {
    m_error = reason;
    return false;
  }

  void CollectWords(double pointsPerPixel) {
    m_page = std::make_unique<TIFF::COcrContainer>();
    const std::unique_ptr<tesseract::ResultIterator> words(m_api.GetIterator());
    for (bool more = words != nullptr; more; more = words->Next(tesseract::RIL_WORD)) {
      const std::unique_ptr<char[]> text(words->GetUTF8Text(tesseract::RIL_WORD));
      if (!text) continue;
      auto word = std::make_unique<TIFF::COcrTextFragment>();
      word->SetText(ToUtf16(text.get()));
      words->BoundingBox(tesseract::RIL_WORD, &word->left, &word->top, &word->right, &word->bottom);
      int x1, y1, x2, y2;
      word->baseline = words->Baseline(tesseract::RIL_WORD, &x1, &y1, &x2, &y2) ? y1 : word->bottom;
      words->BoundingBox(tesseract::RIL_TEXTLINE, &x1, &y1, &x2, &y2);
      word->fontSize = (y2 - y1) * pointsPerPixel;
      m_page->Add(std::move(word));
    }
  }

  tesseract::TessBaseAPI m_api;
  bool m_ready = false;
  const char16_t* m_error = u"";
  std::unique_ptr<TIFF::COcrContainer> m_page;
};

}  // namespace

const char* PdfOCRGetEngineName() { return "tesseract"; }
const char* PdfOCRGetVersion() { return QUARNEL_OCR_VERSION; }
TIFF::IOCREngine* PdfOCRCreateEngine() { return new (std::nothrow) CEngine; }
void PdfOCRDestroyEngine(TIFF::IOCREngine* engine) { delete static_cast<CEngine*>(engine); }
const char16_t* PdfOCRGetErrorMessage() { return u"Out of memory"; }
