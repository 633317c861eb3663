// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/flags.h"
#include "codecs/jpeg2000/jpeg2000.h"
#include "streams/row_decode_filter.h"

namespace ZEB {

enum class TJPXColorSpace { Gray, RGB, CMYK, YCbCr, Lab, ICC };

// What ISO 32000 and ISO 19005 ask of JPEG 2000 data. The caller sets those that it wants checked, and the decoder
// clears the ones that do not hold; the two data flags it sets.
enum class TJPXCheck : uint32_t {
  OneBestColorSpecification = 0x01,
  ValidMethod = 0x02,
  NoCIEJab = 0x04,
  EqualColorDepths = 0x08,
  DepthsInRange = 0x10,
  ValidOpacity = 0x20,
  DataError = 0x40,
  DataWarning = 0x80,
  // A JPEG 2000 file, whose boxes describe the colours, rather than a bare code stream.
  FileFormat = 0x100,
  // The file gives one depth for all components, not one for each.
  OneDepth = 0x200,
};
using TJPXChecks = CFlags<TJPXCheck>;

// What the encoder is to write, and what the decoder found.
struct CJPXParameters {
  struct CRange {
    int32_t min;
    int32_t max;
  };
  static constexpr int32_t kLossless = 100;
  static constexpr int32_t kNoOpacity = -1;
  static constexpr TJPXChecks kAllChecks{TJPXCheck::OneBestColorSpecification,
                                         TJPXCheck::ValidMethod,
                                         TJPXCheck::NoCIEJab,
                                         TJPXCheck::EqualColorDepths,
                                         TJPXCheck::DepthsInRange,
                                         TJPXCheck::ValidOpacity,
                                         TJPXCheck::FileFormat,
                                         TJPXCheck::OneDepth};

  size_t GetPaletteEntries() const { return paletteChannels == 0 ? 0 : palette.size() / paletteChannels; }

  // Dots per inch, for the encoder.
  double xResolution = 0;
  double yResolution = 0;
  std::vector<uint8_t> palette;  // Entry by entry.
  uint32_t paletteChannels = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  // The decoder widens the samples of every component to the depth that PDF knows next above the deepest one: 1, 2,
  // 4, 8 or 16.
  uint32_t bitsPerComponent = 0;
  uint32_t components = 0;
  uint32_t colorChannels = 0;
  TJPXColorSpace colorSpace = TJPXColorSpace::Gray;
  CRange lRange{0, 100};
  CRange aRange{-100, 100};
  CRange bRange{-100, 100};
  int32_t quality = kLossless;
  int32_t opacityChannel = kNoOpacity;
  bool isOpacityPremultiplied = false;
  // For the decoder: the samples index a table outside the data, so widening must not scale them.
  bool samplesAreIndices = false;
  // For the decoder: the image names a colour space of its own that is no indexed one, so that the samples of palette
  // data are to be the colours of the palette, 8 bits each, as readers show them. A palette of more entries than an
  // indexed space holds is applied also without, unless samplesAreIndices.
  bool appliesPalette = false;
  // For the decoder: the image takes its opacity from the data, so that palette data whose palette has a column of
  // opacity are to be the colours of the palette followed by that opacity, 8 bits each, as readers show them.
  bool keepsPaletteOpacity = false;
  // Found by the decoder: the colour space is an enumerated one whose colours are defined, so that they depend on no
  // device.
  bool isColorimetric = false;
  TJPXChecks checks;
};

// JPXDecode: JPEG 2000 data to rows of interleaved samples, YCbCr converted to RGB. The header is read at once.
class CJPXDecodeFilter final : public CRowDecodeFilter {
 public:
  explicit CJPXDecodeFilter(CStreamPtr source, CJPXParameters parameters = {}, IErrorContext* errorContext = nullptr);

  // The given parameters, completed from the header.
  const CJPXParameters& GetParameters() const { return m_parameters; }
  // The ICC profile that describes the colours, when the data give one; it lives as long as the filter.
  std::span<const uint8_t> GetProfile() const;
  // The samples of CIELab data, from 0 to the largest, stand for the values from low to high of L*, a* and b* in
  // turn; nothing for other data or an illuminant other than D50 and D65, whose white point follows.
  struct CLabEncoding {
    struct CBounds {
      double low;
      double high;
    };
    std::array<CBounds, 3> ranges;
    std::array<double, 3> whitePoint;
  };
  std::optional<CLabEncoding> GetLabEncoding() const;

  // Whether the samples of palette data are the palette's colours rather than indices into it.
  bool ExpandsPalette() const { return m_expandsPalette; }
  // Whether the palette of the data has a column of opacity, delivered or not.
  bool HoldsPaletteOpacity() const { return m_holdsPaletteOpacity; }

  bool IsValid() const override { return m_decompressor != nullptr; }
  bool Reset() override;
  size_t GetBlockSize() const override { return GetRowBlockSize(GetRowSize(), m_parameters.height); }

 private:
  void ReadHeader();
  bool DecodeRow(std::span<uint8_t> row) override;
  void Interleave(std::span<const uint16_t> samples, uint32_t component);
  void ApplyPalette(std::span<uint8_t> row) const;

  CJPXParameters m_parameters;
  JPX::TDecompressorHandle m_decompressor;
  std::vector<uint32_t> m_depths;
  bool m_isYCbCr = false;
  uint32_t m_dataComponents = 0;
  bool m_expandsPalette = false;
  bool m_holdsPaletteOpacity = false;
  std::vector<uint8_t> m_paletteOpacity;  // One for each entry, where the palette's opacity is delivered.
  std::vector<uint16_t> m_samples;        // One row, as the data give it.
  uint32_t m_nextRow = 0;
};

// Collects the samples, and writes when it is finished.
class CJPXEncodeFilter final : public CBufferedEncodeFilter {
 public:
  CJPXEncodeFilter(CStreamPtr target, CJPXParameters parameters, IErrorContext* errorContext = nullptr);
  ~CJPXEncodeFilter() override { Finish(); }

  bool IsValid() const override { return m_imageSize != 0 && CBufferedEncodeFilter::IsValid(); }
  size_t Write(std::span<const uint8_t> data) override;

 private:
  bool OnFinish() override;
  JPX::TStatus Compress();

  CJPXParameters m_parameters;
  size_t m_rowSize;
  size_t m_imageSize;
  std::vector<uint8_t> m_samples;
};

}  // namespace ZEB
