// SPDX-License-Identifier: Apache-2.0
// An OCR plug-in over Tesseract. Languages are given as "eng+deu", and a parameter as "variable=value".

#include <quarnel/ocr_plugin.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>
#include <new>
#include <string>

namespace {

constexpr double kPointsPerInch = 72;

std::u16string ToUtf16(const char* utf8) {
  std::u16string text;
  for (const char32_t c : tesseract::UNICHAR::UTF8ToUTF32(utf8)) {
    if (c > 0xFFFF) text += static_cast<char16_t>(0xD7C0 + (c >> 10));
    text += static_cast<char16_t>(c > 0xFFFF ? 0xDC00 + (c & 0x3FF) : c);
  }
  return text;
}

// The clockwise turn that makes text upright, for each tesseract::Orientation: the tops of its letters point up, to
// the right, down or to the left.
constexpr int32_t kTurnToUpright[] = {0, 270, 180, 90};

// A line that Tesseract reads from top to bottom runs down the image with the tops of its letters to the right, and
// needs three quarter turns more.
int32_t GetTurnToUpright(const tesseract::ResultIterator& words) {
  tesseract::Orientation orientation;
  tesseract::WritingDirection direction;
  tesseract::TextlineOrder order;
  float deskewAngle;
  words.Orientation(&orientation, &direction, &order, &deskewAngle);
  const int32_t turn = kTurnToUpright[orientation];
  return direction == tesseract::WRITING_DIRECTION_TOP_TO_BOTTOM ? (turn + 270) % 360 : turn;
}

// The word's baseline as pixels from the top of the image once it is turned by the word's rotation; without one from
// Tesseract, the edge of the word's box on which its letters stand.
int32_t GetUprightBaseline(const tesseract::ResultIterator& words, const TIFF::COcrTextFragment& word,
                           const TIFF::COCRImage& image) {
  int x1, y1, x2, y2;
  const bool isKnown = words.Baseline(tesseract::RIL_WORD, &x1, &y1, &x2, &y2);
  switch (word.rotation) {
    case 90:
      return isKnown ? x1 : word.right;
    case 180:
      return static_cast<int32_t>(image.height) - (isKnown ? y1 : word.top);
    case 270:
      return static_cast<int32_t>(image.width) - (isKnown ? x1 : word.left);
    default:
      return isKnown ? y1 : word.bottom;
  }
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
      CollectWords(*image);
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

  void CollectWords(const TIFF::COCRImage& image) {
    m_page = std::make_unique<TIFF::COcrContainer>();
    const std::unique_ptr<tesseract::ResultIterator> words(m_api.GetIterator());
    for (bool more = words != nullptr; more; more = words->Next(tesseract::RIL_WORD)) {
      const std::unique_ptr<char[]> text(words->GetUTF8Text(tesseract::RIL_WORD));
      if (!text) continue;
      auto word = std::make_unique<TIFF::COcrTextFragment>();
      word->SetText(ToUtf16(text.get()));
      words->BoundingBox(tesseract::RIL_WORD, &word->left, &word->top, &word->right, &word->bottom);
      word->rotation = GetTurnToUpright(*words);
      word->baseline = GetUprightBaseline(*words, *word, image);
      // The size across the line: its width in the image where the text runs sideways.
      int x1, y1, x2, y2;
      words->BoundingBox(tesseract::RIL_TEXTLINE, &x1, &y1, &x2, &y2);
      const bool isSideways = word->rotation == 90 || word->rotation == 270;
      word->fontSize =
          isSideways ? (x2 - x1) * kPointsPerInch / image.xResolution : (y2 - y1) * kPointsPerInch / image.yResolution;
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
