#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "streams/stream.h"

namespace ZEB {
class IErrorContext;
}

namespace PDF {

enum class TColorType {
  eGray = 0,
  eGrayAlpha = 1,
  eRGB = 2,
  eRGBAlpha = 3,
  eCMYK = 4,
  eYCbCr = 5,  // For writing only.
  eIndexed = 7,
  eLab = 8,
  eCMYKForWriting = 9,
  eCMYKAlpha = 10,
  eUnknown = 11,
};

// Named by the PDF filter that decodes the data.
enum class TImageCompression { eNone = 0, eDCT = 1, eFlate = 2, eLZW = 3, eCCITTFax = 6, eJBIG2 = 7, eJPX = 8 };

// One page of an image file.
struct CImageDescription {
  int width = 0;
  int height = 0;
  int bitsPerComponent = 0;
  int components = 0;  // Including alpha.
  TColorType colorType = TColorType::eGray;
  TImageCompression compression = TImageCompression::eNone;
  std::vector<uint8_t> palette;  // Red, green and blue of each entry.
  double resolutionX = 0;        // In dots per inch.
  double resolutionY = 0;
  int colorTransform = 0;       // Of JPEG data: 0 none, 1 YCbCr, 2 YCCK.
  bool invertedSamples = true;  // Of CMYK JPEG data.
  bool premultipliedAlpha = false;
};

// Reads an image file of some format into one description and one sample layout: rows from the top, each starting at a
// byte boundary, components interleaved with the most significant bit first. Every failure is a false or null answer.
class CCodec {
 public:
  // The codec for the format that the stream begins with; null if there is none.
  static std::unique_ptr<CCodec> Create(ZEB::IErrorContext* errorContext, const ZEB::CStreamPtr& stream);

  virtual ~CCodec() = default;

  // "JPEG", "JPEG2000", "TIFF", "BMP", "DIB", "PNG", "GIF", "JBIG2" or "PBM".
  virtual std::string_view GetFormatName() const = 0;

  virtual bool Open(const ZEB::CStreamPtr& stream) = 0;
  // Counted from 1.
  virtual bool SelectPage(int page) = 0;
  virtual bool Close() = 0;

  // All that follows is of the selected page.
  const CImageDescription& GetDescription() const { return m_description; }
  // The data still compressed, where the codec can hand them over.
  virtual ZEB::CStreamPtr GetEncodedStream() = 0;
  // Decoded, without alpha.
  virtual ZEB::CStreamPtr GetSamples() = 0;
  // One bit per pixel, set where it is transparent; null without a colour key.
  virtual ZEB::CStreamPtr GetColorKeyMask() = 0;
  // As deep as the samples; null if the page is opaque.
  virtual ZEB::CStreamPtr GetAlphaMask() = 0;

 protected:
  CImageDescription m_description;
};

}  // namespace PDF
