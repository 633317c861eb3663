// SPDX-License-Identifier: Apache-2.0
#include "imaging/modca.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/byte_reader.h"
#include "base/format.h"
#include "imaging/tiff/document.h"
#include "platform/process.h"
#include "streams/buffer_stream.h"

namespace PDF {
namespace {

using ZEB::CByteReader;

// Turns MODCA data or a bare IOCA segment into a TIFF file with a page for each supported image.
// ConvertMODCAToTIFF unwraps the structured fields and joins the image data they carry, so an
// image field may run across several of them. CIOCAConverter then walks the joined segment as
// fields of code, length and parameters, and TakeField fills a page from its begin field to its
// end field. The whole input is read into memory first. Complaints go to standard error, the trace
// to standard output.
constexpr uint8_t kCarriageControl = 0x5A;
constexpr uint8_t kClassCode = 0xD3;
constexpr uint32_t kImagePictureData = 0xD3EEFB;
// Length 2, identifier 3, flags 1 and reserved 2; the length counts these bytes too.
constexpr int kIntroducerSize = 8;
enum TFieldFlag : uint8_t { eExtension = 0x80, eSegmentation = 0x20, ePadding = 0x08 };

enum TCode : uint16_t {
  eBeginSegment = 0x70,
  eBeginImageContent = 0x91,
  eEndImageContent = 0x93,
  eImageSize = 0x94,
  eImageEncoding = 0x95,
  eElementSize = 0x96,
  eLongFormat = 0xFE,
  eImageData = 0xFE92,
};
enum TEncoding : uint8_t { eUncompressed = 0x03, eMMR = 0x82 };
enum TUnitBase : uint8_t { eTenInches = 0, eTenCentimetres = 1 };
constexpr uint8_t kRowByRow = 1;

// Always false, for a caller that gives up.
template <typename... Args>
bool Complain(std::string_view format, const Args&... args) {
  Platform::WriteToStandardError(ZEB::FormatA(format, args...));
  return false;
}

template <typename... Args>
void TraceMODCA(TMODCATrace trace, std::string_view format, const Args&... args) {
  if (trace == TMODCATrace::eOn) std::fputs(ZEB::FormatA(format, args...).c_str(), stdout);
}

// Cuts the count to what is left, so a field that ends early yields its remaining bytes instead of
// a failed read.
std::span<const uint8_t> ReadUpTo(CByteReader& input, size_t count) {
  return input.ReadBytes(std::min(count, input.GetRemaining()));
}

// Appends the image data that the next structured field carries; false if it is broken.
bool ReadStructuredField(CByteReader& input, std::vector<uint8_t>& segment, TMODCATrace trace) {
  // Stray bytes before the field shift through its length.
  uint16_t length = input.ReadUInt16();
  // `length` thus holds the two bytes right before the class code: 00 00 10 D3 gives first 0000,
  // then 0010. The check for failure stops the search at the end of the input.
  for (uint8_t byte; (byte = input.ReadUInt8()) != kClassCode; length = static_cast<uint16_t>(length << 8 | byte)) {
    if (input.HasFailed()) return Complain(" * Classcode 0xd3 not found\n");
  }
  const uint32_t identifier = kClassCode << 16 | input.ReadUInt16();
  const uint8_t flags = input.ReadUInt8();
  input.ReadUInt16();  // Reserved.
  if (length < kIntroducerSize || input.HasFailed()) return Complain(" * Invalid structured field introducer\n");
  const int extensionSize = flags & eExtension ? input.ReadUInt8() : 0;
  if (flags & eExtension) {
    // The size byte counts itself, so at least one more byte has to follow.
    if (extensionSize < 2) return Complain(" * Ext length < 0\n");
    ReadUpTo(input, extensionSize - 1);
  }

  TraceMODCA(trace, "Identifier: %06X\nData length: %d\n", identifier, length - kIntroducerSize);
  TraceMODCA(trace, "Flags: Ext: %d, Seg: %d, Pad: %d\n", flags & eExtension ? 1 : 0, flags & eSegmentation ? 1 : 0,
             flags & ePadding ? 1 : 0);
  if (flags & eExtension) TraceMODCA(trace, "Extended data length: %d\n", extensionSize - 1);
  // Length 32 with an extension of 4 leaves 20 bytes. The max stops a negative difference from
  // becoming a huge size_t. Data of other identifiers are read as well, to reach the next field.
  const std::span<const uint8_t> data = ReadUpTo(input, std::max(length - kIntroducerSize - extensionSize, 0));
  if (identifier == kImagePictureData) segment.insert(segment.end(), data.begin(), data.end());
  return true;
}

// Holds the page being built. m_page is set from the begin of an image content to its end, and
// becomes null earlier if its parameters are refused; TakeField then ignores the fields up to the
// next begin.
class CIOCAConverter {
 public:
  CIOCAConverter(const ZEB::CStreamPtr& output, ZEB::IErrorContext* errorContext, TMODCATrace trace)
      : m_document(ZEB::MakeObject<TIFF::CDocument>(output, errorContext, TIFF::CDocument::TMode::eWrite)),
        m_trace(trace) {}

  bool Convert(std::span<const uint8_t> segment) {
    for (CByteReader input(segment); !input.IsAtEnd();) {
      // Codes that start with FE have two bytes, and so do their lengths: FE 92 01 00 announces
      // 256 bytes of image data, 94 09 nine bytes of size parameters.
      const size_t width = input.Peek() == eLongFormat ? 2 : 1;
      const uint64_t code = input.ReadUInt(width);
      const uint64_t length = input.ReadUInt(width);
      if (input.HasFailed()) {
        Complain(" * Invalid sdf field length %d\n", -1);
        return true;
      }
      TraceMODCA(m_trace, "sdf: %02X, l: %d\n", code, length);
      TakeField(code, CByteReader(ReadUpTo(input, length)));
    }
    return m_pageCount > 0;
  }

 private:
  void TakeField(uint64_t code, CByteReader parameters) {
    if (code == eBeginImageContent) {
      // Counted at the begin, so skipped pages are included and a complaint names the position in
      // the input.
      ++m_pageCount;
      m_page = m_document->CreatePage();
      m_data = ZEB::MakeObject<ZEB::CBufferStream>();
    }
    if (!m_page) return;
    if (code == eImageSize) TakeSize(parameters);
    // Image data may be spread over several fields; they are appended in order.
    if (code == eImageData) m_data->WriteAll(parameters.GetData());
    if (code == eEndImageContent) {
      m_page->AttachPageData(m_data, TIFF::CImage::TData::eCompressed);
      m_page->Write();
    }
    // A refused page is let go before its end field comes, so Write is not called for it.
    if (code == eEndImageContent || (code == eImageEncoding && !TakeEncoding(parameters)) ||
        (code == eElementSize && !TakeElementSize(parameters))) {
      m_page = nullptr;
    }
  }

  void TakeSize(CByteReader parameters) {
    const uint8_t unit = parameters.ReadUInt8();
    const uint16_t xResolution = parameters.ReadUInt16();
    const uint16_t yResolution = parameters.ReadUInt16();
    // Resolution is given per ten units: 3000 per ten inches become 300 per inch, and 1181 per ten
    // centimetres about 300, as 10 cm are 3.937 inches. Another unit leaves the numbers as they
    // are.
    const double scale = unit == eTenInches ? 0.1 : unit == eTenCentimetres ? 0.254 : 1;
    TIFF::CDescription& page = m_page->GetDescription();
    page.xResolution = xResolution * scale;
    page.yResolution = yResolution * scale;
    page.width = parameters.ReadUInt16();
    page.height = parameters.ReadUInt16();
    TraceMODCA(m_trace, "   Unit: %d, VRes: %d, HRes: %d, VSize: %d, HSize: %d\n", int{unit}, int{xResolution},
               int{yResolution}, page.width, page.height);
  }

  bool TakeEncoding(CByteReader parameters) {
    const int encoding = parameters.ReadUInt8();
    const int recording = parameters.ReadUInt8();
    const int bitOrder = parameters.ReadUInt8();
    TraceMODCA(m_trace, "   Compression: %d, Recording: %d, Bitorder: %d\n", encoding, recording, bitOrder);
    if (encoding != eUncompressed && encoding != eMMR) {
      return Complain(" * Compression type %d not suppported - Page %d skipped.\n", encoding, m_pageCount);
    }
    if (recording != kRowByRow) {
      return Complain(" * Recording order %d not supported - Page %d skipped.\n", recording, m_pageCount);
    }
    TIFF::CDescription& page = m_page->GetDescription();
    page.bitsPerSample = page.samplesPerPixel = 1;
    page.photometric = TIFF::TPhotometric::eWhiteIsZero;
    page.fillOrder = bitOrder != 0 ? TIFF::eLsbFirst : TIFF::eMsbFirst;
    // MMR is the coding of T.6, so the data can go into the TIFF file without being coded anew.
    page.compression = encoding == eMMR ? TIFF::TCompression::eCCITTT6 : TIFF::TCompression::eNone;
    return true;
  }

  // Only 1 matches the page of one bit per pixel that TakeEncoding describes.
  bool TakeElementSize(CByteReader parameters) const {
    const int size = parameters.ReadUInt8();
    TraceMODCA(m_trace, "   Size: %d\n", size);
    return size == 1 || Complain(" * IDE Size Parameter must be 1 - Page skipped.\n");
  }

  ZEB::CObjectPtr<TIFF::CDocument> m_document;
  TMODCATrace m_trace;
  ZEB::CObjectPtr<TIFF::CPage> m_page;
  ZEB::CStreamPtr m_data;
  int m_pageCount = 0;
};

}  // namespace

// 0 is the high byte of a first field's length below 256, where no carriage control precedes it.
bool MayStartMODCA(int firstByte) {
  return firstByte == kCarriageControl || firstByte == eBeginSegment || firstByte == 0;
}

bool ConvertIOCAToTIFF(const ZEB::CStreamPtr& input, const ZEB::CStreamPtr& output, ZEB::IErrorContext* errorContext,
                       TMODCATrace trace) {
  const std::optional<std::vector<uint8_t>> segment = ZEB::ReadAll(input);
  return segment && CIOCAConverter(output, errorContext, trace).Convert(*segment);
}

bool ConvertMODCAToTIFF(const ZEB::CStreamPtr& input, const ZEB::CStreamPtr& output, ZEB::IErrorContext* errorContext,
                        TMODCATrace trace) {
  const std::optional<std::vector<uint8_t>> file = ZEB::ReadAll(input);
  if (!file) return false;
  CByteReader fields(*file);
  const int firstByte = fields.Peek();
  // A bare IOCA segment, with no structured fields around it.
  if (firstByte == eBeginSegment) return CIOCAConverter(output, errorContext, trace).Convert(*file);
  if (!MayStartMODCA(firstByte)) {
    Complain(" * Unknown file type %02X\n", firstByte);
    return true;
  }

  std::vector<uint8_t> segment;
  bool isIntact = true;
  while (isIntact && !fields.IsAtEnd()) {
    // Skipped only in files that begin with it; elsewhere 5A may be the high byte of a length.
    if (firstByte == kCarriageControl && fields.Peek() == kCarriageControl) fields.Skip(1);
    isIntact = ReadStructuredField(fields, segment, trace);
  }
  // Convert stands to the left of ||, so what was gathered before a broken field is still
  // converted.
  return CIOCAConverter(output, errorContext, trace).Convert(segment) || !isIntact;
}

}  // namespace PDF
