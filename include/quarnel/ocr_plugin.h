// All that an OCR plug-in needs: a shared library named *.ocr that lies beside libquarnel. This header is C++, and the
// order of its virtual functions and fields is a binary interface.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

// What PdfOCRGetVersion has to return. A plug-in works with one version of the library only.
#define QUARNEL_OCR_VERSION "1.0.0.0"

namespace TIFF {

// Rows run from the top down. In gray and black-and-white images 0 is black.
struct COCRImage {
  COCRImage() = default;
  COCRImage(const COCRImage&) = delete;
  COCRImage& operator=(const COCRImage&) = delete;
  virtual ~COCRImage() { std::free(pixels); }

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitsPerPixel = 0;  // 1 (most significant bit first), 8 or 24 (RGB).
  uint32_t bytesPerRow = 0;
  double xResolution = 0;  // Pixels per inch.
  double yResolution = 0;
  uint8_t returnImage = 1;  // Whether the caller wants the pixels of the processed image back.
  uint8_t reserved = 1;
  uint32_t rotation = 0;      // Of a result: the degrees by which the image was turned clockwise to be read.
  double skewAngle = 0;       // Of a result: the radians by which a clockwise turn straightens the image.
  uint8_t* pixels = nullptr;  // From malloc.
};

class COcrBarcode;
class COcrContainer;
class COcrTextFragment;

class IOcrVisitor {
 public:
  virtual void VisitTextFragment(COcrTextFragment& fragment) = 0;
  virtual void VisitWord(COcrContainer& container) = 0;
  virtual void VisitLine(COcrContainer& container) = 0;
  virtual void VisitParagraph(COcrContainer& container) = 0;
  virtual void VisitBlock(COcrContainer& container) = 0;
  virtual void VisitPage(COcrContainer& container) = 0;
  virtual void VisitDocument(COcrContainer& container) = 0;
  virtual void VisitColumn(COcrContainer& container) = 0;
  virtual void VisitTable(COcrContainer& container) = 0;
  virtual void VisitTableRow(COcrContainer& container) = 0;
  virtual void VisitTableCell(COcrContainer& container) = 0;
  virtual void VisitBarcode(COcrBarcode& barcode) = 0;
  virtual void VisitPicture(COcrContainer& container) = 0;
  virtual void VisitCaption(COcrContainer& container) = 0;
  virtual void VisitHeading(COcrContainer& container) = 0;
  virtual void VisitHeader(COcrContainer& container) = 0;
  virtual void VisitFooter(COcrContainer& container) = 0;
  virtual void VisitFootnote(COcrContainer& container) = 0;
  virtual void VisitList(COcrContainer& container) = 0;
  virtual void VisitListItem(COcrContainer& container) = 0;
  virtual void VisitSection(COcrContainer& container) = 0;

 protected:
  ~IOcrVisitor() = default;
};

// A node of the tree that an engine returns.
class IOcrElement {
 public:
  virtual ~IOcrElement() = default;
  virtual void Accept(IOcrVisitor& visitor) = 0;
};

class IOcrTextElement : public virtual IOcrElement {};
class IOcrParagraphElement : public IOcrTextElement {};

// In pixels from the top left corner of the image.
struct COcrBlock {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// Any other family has serifs.
enum TOcrFontFamily : int32_t { eOcrSerif = 0, eOcrSansSerif = 1, eOcrMonospaced = 2 };
enum TOcrFontStyle : uint32_t { eOcrBarcodeStyle = 1, eOcrBold = 2, eOcrItalic = 4 };

// A piece of text on one baseline.
class COcrTextFragment : public COcrBlock, public IOcrParagraphElement {
 public:
  static constexpr size_t kFontNameSize = 40;

  COcrTextFragment() = default;
  COcrTextFragment(const COcrTextFragment&) = delete;
  COcrTextFragment& operator=(const COcrTextFragment&) = delete;
  ~COcrTextFragment() override {
    for (void* array : engineArrays) std::free(array);
  }

  void Accept(IOcrVisitor& visitor) override { visitor.VisitTextFragment(*this); }

  void SetFontName(std::u16string_view name) { fontName[name.copy(fontName, kFontNameSize - 1)] = 0; }
  void SetText(std::u16string_view newText) {
    text = std::make_unique<char16_t[]>(newText.size() + 1);
    textLength = static_cast<uint32_t>(newText.copy(text.get(), newText.size()));
  }

  double fontSize = 0;  // Points.
  char16_t fontName[kFontNameSize] = {};
  int32_t fontFamily = eOcrSerif;
  uint32_t fontStyle = 0;  // TOcrFontStyle bits.
  int32_t baseline = 0;    // Pixels from the top edge of the image, once it is turned by `rotation`.
  int32_t rotation = 0;    // 0, 90, 180 or 270: the clockwise turn that makes the text upright.
  uint32_t textLength = 0;
  std::unique_ptr<char16_t[]> text;
  void* engineArrays[6] = {};  // From malloc, for the engine's own use.
};

// clang-format off
enum class TBarcodeType : int32_t {
  Unknown, Code11, Code39, Code93, Code128, Codabar, Inter2of5, PatchCode, EAN8, UPCE, EAN13, UPCA, Plus2, Plus5,
  PDF417, DataMatrix, QRCode, Postnet, Planet, RM4SCC, AustraliaPost, IntelligentMail, Code39Extended, MicroQRCode,
  PharmaCode, UCC128, RSS14, RSSLimited, RSSExpanded, Indu2of5, IATA25, Matrix25, Aztec, MaxiCode, Code32,
};
// clang-format on

class COcrBarcode : public COcrBlock, public IOcrElement {
 public:
  void Accept(IOcrVisitor& visitor) override { visitor.VisitBarcode(*this); }

  void SetValue(std::u16string_view newValue) {
    value = std::make_unique<char16_t[]>(newValue.size() + 1);
    newValue.copy(value.get(), newValue.size());
  }

  uint8_t isHexEncoded = 0;
  std::unique_ptr<char16_t[]> value;  // Zero-terminated.
  TBarcodeType type = TBarcodeType::Unknown;
};

// An element that holds others. Its kind is the callback that it calls.
class COcrContainer : public IOcrElement {
 public:
  using TKind = void (IOcrVisitor::*)(COcrContainer&);

  explicit COcrContainer(TKind kind = &IOcrVisitor::VisitPage) : m_kind(kind) {}

  void Accept(IOcrVisitor& visitor) override { (visitor.*m_kind)(*this); }

  // A null child hides those that follow it.
  virtual void Add(std::unique_ptr<IOcrElement> child) { m_children.push_back(std::move(child)); }
  virtual void Rewind() { m_cursor = 0; }
  // Null at the end.
  virtual IOcrElement* GetNextChild() { return m_cursor < m_children.size() ? m_children[m_cursor++].get() : nullptr; }

 private:
  TKind m_kind;
  std::vector<std::unique_ptr<IOcrElement>> m_children;
  size_t m_cursor = 0;
};

enum TOcrStatus : int32_t { eOcrDone = 0, eOcrFailed = 2 };

// No exception may leave these functions. The library never calls the reserved ones.
class IOCREngine {
 public:
  virtual void Reserved1() {}
  virtual void Reserved2() {}
  virtual bool IsValid() = 0;
  virtual const char16_t* GetErrorMessage() = 0;
  virtual void Reserved5() {}
  virtual bool SetLanguages(const char* languages) = 0;
  virtual bool SetParams(const char* parameters) = 0;
  // The number of a new job; 0 on failure. The pixels last until GetStatus has returned. Both flags are always 1.
  virtual uint32_t Recognize(COCRImage* image, uint8_t flag) = 0;
  // Asked once. Anything but eOcrDone is a failure.
  virtual int32_t GetStatus(uint32_t job, uint8_t flag) = 0;
  // Both results may be null, and belong to the engine until the job is released.
  virtual IOcrElement* GetText(uint32_t job) = 0;
  virtual COCRImage* GetImage(uint32_t job) = 0;
  virtual void Reserved12() {}
  virtual void ReleaseResult(uint32_t job) = 0;

 protected:
  ~IOCREngine() = default;
};

}  // namespace TIFF

// What a plug-in exports. The first two are optional, and one of the two creation functions is enough.
#pragma GCC visibility push(default)
extern "C" {
void PdfOCRInitialize();
int32_t PdfOCRIsInstalled();
const char* PdfOCRGetEngineName();
const char* PdfOCRGetVersion();
TIFF::IOCREngine* PdfOCRCreateEngine();
// The parameters are null if the caller gave none.
TIFF::IOCREngine* PdfOCRCreateEngineWithParams(const char16_t* parameters);
void PdfOCRDestroyEngine(TIFF::IOCREngine* engine);
const char16_t* PdfOCRGetErrorMessage();
}
#pragma GCC visibility pop
