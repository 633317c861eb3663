// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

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
enum class TImageCompression {
  eNone = 0,
  eDCT = 1,
  eFlate = 2,
  eLZW = 3,
  eCCITTHuffman = 4,  // This and the next are for writing TIFF only.
  eCCITTGroup3 = 5,
  eCCITTFax = 6,
  eJBIG2 = 7,
  eJPX = 8,
};

constexpr bool HasAlpha(TColorType type) {
  return type == TColorType::eGrayAlpha || type == TColorType::eRGBAlpha || type == TColorType::eCMYKAlpha;
}

constexpr bool IsCMYK(TColorType type) {
  return type == TColorType::eCMYK || type == TColorType::eCMYKForWriting || type == TColorType::eCMYKAlpha;
}

// Including alpha; 0 for an unknown type.
constexpr int GetComponentCount(TColorType type) {
  constexpr int kCounts[] = {1, 2, 3, 4, 4, 3, 0, 1, 3, 4, 5, 0};
  return kCounts[static_cast<size_t>(type)];
}

// One page of an image file.
struct CImageDescription {
  static constexpr size_t kPaletteEntrySize = 3;

  size_t GetPaletteSize() const { return palette.size() / kPaletteEntrySize; }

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
  std::optional<uint8_t> colorKey;  // The palette index whose pixels are transparent.
  uint32_t orientation = 1;         // As in TIFF and Exif.
  int quality = 75;                 // For lossy writing.
  bool lsbFirst = false;            // For writing fax data.
};

}  // namespace PDF
