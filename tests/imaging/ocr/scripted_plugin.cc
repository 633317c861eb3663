// SPDX-License-Identifier: Apache-2.0
// An OCR plug-in that answers what its parameters say. They are a list of commands, separated by semicolons:
//
//   text=...  turned=...  barcode=...   a result in the middle half of the image; turned text runs upwards
//   rotate=90  skew=0.1                 what the image result reports
//   turn                                the returned pixels of an 8-bit image are turned by that rotation, as it is read
//   nodpi                               the returned pixels state no resolution
//   fail  invalid                       the job fails; the engine is not valid
//   dump=path                           writes "width height bits xdpi ydpi\n" and the pixels that it was given
//
// Where SCRIPTED_OCR_NOTES names a file, it adds a line there as an engine is destroyed ("destroyed") and as the
// plug-in is unloaded ("unloaded"), which tells whether a host lets it go.
//
// Its variants lack the error message (incomplete), report an old version (outdated), take no parameters (plain),
// have a name of 80 letters (overlong) or say that their engine is not installed (uninstalled).

#include <quarnel/ocr_plugin.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

void Note(const char* line) {
  if (const char* path = std::getenv("SCRIPTED_OCR_NOTES")) std::ofstream(path, std::ios::app) << line << '\n';
}

struct CUnloadNote {
  ~CUnloadNote() { Note("unloaded"); }
} g_unloadNote;

class CEngine final : public TIFF::IOCREngine {
 public:
  explicit CEngine(std::u16string_view script) {
    while (!script.empty()) {
      const std::u16string_view command = script.substr(0, script.find(u';'));
      const std::u16string_view name = command.substr(0, command.find(u'='));
      m_script[Narrow(name)] = command.substr(std::min(name.size() + 1, command.size()));
      script.remove_prefix(std::min(command.size() + 1, script.size()));
    }
  }

  bool IsValid() override { return !m_script.contains("invalid"); }
  const char16_t* GetErrorMessage() override { return u"as scripted"; }
  bool SetLanguages(const char* languages) override { return std::string_view(languages) == "English"; }
  bool SetParams(const char*) override { return true; }

  uint32_t Recognize(TIFF::COCRImage* image, uint8_t) override {
    if (m_script.contains("dump")) {
      std::ofstream file(Narrow(m_script["dump"]), std::ios::binary);
      file << image->width << ' ' << image->height << ' ' << image->bitsPerPixel << ' ' << image->xResolution << ' '
           << image->yResolution << '\n';
      file.write(reinterpret_cast<const char*>(image->pixels), std::streamsize{image->bytesPerRow} * image->height);
    }
    MakeImage(*image);
    MakeText(static_cast<int32_t>(image->width), static_cast<int32_t>(image->height));
    return 1;
  }

  int32_t GetStatus(uint32_t, uint8_t) override {
    return m_script.contains("fail") ? TIFF::eOcrFailed : TIFF::eOcrDone;
  }
  TIFF::IOcrElement* GetText(uint32_t) override { return m_page.get(); }
  TIFF::COCRImage* GetImage(uint32_t) override { return m_image.get(); }
  void ReleaseResult(uint32_t) override {
    m_page.reset();
    m_image.reset();
  }

 private:
  static std::string Narrow(std::u16string_view text) { return {text.begin(), text.end()}; }
  double GetNumber(const char* name) { return m_script.contains(name) ? std::stod(Narrow(m_script[name])) : 0; }

  // The same pixels, with padded rows.
  void MakeImage(const TIFF::COCRImage& given) {
    m_image = std::make_unique<TIFF::COCRImage>();
    m_image->rotation = static_cast<uint32_t>(GetNumber("rotate"));
    m_image->skewAngle = GetNumber("skew");
    if (!given.returnImage) return;
    if (m_script.contains("turn") && m_image->rotation == 90 && given.bitsPerPixel == 8) return MakeQuarterTurn(given);
    m_image->width = given.width;
    m_image->height = given.height;
    m_image->bitsPerPixel = given.bitsPerPixel;
    m_image->bytesPerRow = given.bytesPerRow + 3;
    m_image->xResolution = m_script.contains("nodpi") ? 0 : given.xResolution;
    m_image->yResolution = m_script.contains("nodpi") ? 0 : given.yResolution;
    m_image->pixels = static_cast<uint8_t*>(std::calloc(m_image->bytesPerRow, given.height));
    for (size_t y = 0; y < given.height; ++y) {
      std::copy_n(given.pixels + y * given.bytesPerRow, given.bytesPerRow, m_image->pixels + y * m_image->bytesPerRow);
    }
  }

  // The pixels turned clockwise by 90 degrees.
  void MakeQuarterTurn(const TIFF::COCRImage& given) {
    m_image->width = given.height;
    m_image->height = given.width;
    m_image->bitsPerPixel = 8;
    m_image->bytesPerRow = m_image->width;
    m_image->xResolution = given.yResolution;
    m_image->yResolution = given.xResolution;
    m_image->pixels = static_cast<uint8_t*>(std::malloc(size_t{m_image->width} * m_image->height));
    for (size_t y = 0; y < m_image->height; ++y) {
      for (size_t x = 0; x < m_image->width; ++x) {
        m_image->pixels[y * m_image->width + x] = given.pixels[(given.height - 1 - x) * given.bytesPerRow + y];
      }
    }
  }

  void MakeText(int32_t width, int32_t height) {
    const TIFF::COcrBlock middle{width / 4, height / 4, width * 3 / 4, height * 3 / 4};
    auto line = std::make_unique<TIFF::COcrContainer>(&TIFF::IOcrVisitor::VisitLine);
    for (const auto& [name, value] : m_script) {
      if (name == "text" || name == "turned") {
        auto fragment = std::make_unique<TIFF::COcrTextFragment>();
        static_cast<TIFF::COcrBlock&>(*fragment) = middle;
        fragment->fontSize = 12;
        fragment->SetFontName(u"Some Font");
        fragment->fontStyle = TIFF::eOcrBold;
        fragment->rotation = name == "turned" ? 90 : 0;
        fragment->baseline = (name == "turned" ? width : height) / 2;
        fragment->SetText(value);
        line->Add(std::move(fragment));
      } else if (name == "barcode") {
        auto barcode = std::make_unique<TIFF::COcrBarcode>();
        static_cast<TIFF::COcrBlock&>(*barcode) = middle;
        barcode->type = TIFF::TBarcodeType::QRCode;
        barcode->isHexEncoded = 1;
        barcode->SetValue(value);
        line->Add(std::move(barcode));
      }
    }
    m_page = std::make_unique<TIFF::COcrContainer>();
    m_page->Add(std::move(line));
  }

  std::map<std::string, std::u16string> m_script;
  std::unique_ptr<TIFF::COcrContainer> m_page;
  std::unique_ptr<TIFF::COCRImage> m_image;
};

}  // namespace

const char* PdfOCRGetEngineName() { return PLUGIN_NAME; }
void PdfOCRDestroyEngine(TIFF::IOCREngine* engine) {
  delete static_cast<CEngine*>(engine);
  Note("destroyed");
}

#ifdef VARIANT_OUTDATED
const char* PdfOCRGetVersion() { return QUARNEL_OCR_VERSION "-old"; }
#else
const char* PdfOCRGetVersion() { return QUARNEL_OCR_VERSION; }
#endif

#ifdef VARIANT_PLAIN
TIFF::IOCREngine* PdfOCRCreateEngine() { return new CEngine({}); }
#else
TIFF::IOCREngine* PdfOCRCreateEngineWithParams(const char16_t* script) { return new CEngine(script ? script : u""); }
#endif

#ifndef VARIANT_INCOMPLETE
const char16_t* PdfOCRGetErrorMessage() { return u""; }
#endif

#ifdef VARIANT_UNINSTALLED
int32_t PdfOCRIsInstalled() { return 0; }
#endif
