// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "streams/row_decode_filter.h"

namespace ZEB {

enum class JpegColorSpace : uint32_t { Unknown = 0, Gray = 1, RGB = 2, YCbCr = 3, CMYK = 4, YCCK = 5 };

// What the encoder is to write, and what the decoder found.
struct CDCTParameters {
  static constexpr int32_t kAutomaticTransform = -1;
  static constexpr int32_t kNoTransform = 0;
  static constexpr int32_t kYCbCrTransform = 1;
  static constexpr int32_t kYCCKTransform = 2;
  static constexpr int32_t kDefaultQuality = 75;
  // The largest width or height that the encoder writes, libjpeg's.
  static constexpr int kMaxDimension = 65500;

  // Dots per inch; 0 when unknown.
  double xResolution = 0;
  double yResolution = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t components = 0;
  // Of the samples, not of the encoded data.
  JpegColorSpace colorSpace = JpegColorSpace::Unknown;
  // When decoding, an Adobe marker takes precedence.
  int32_t colorTransform = kAutomaticTransform;
  int32_t quality = kDefaultQuality;
  // The Exif orientation; 0 when there is none.
  uint32_t orientation = 0;
  bool arithmeticCoding = false;
  // Also reports the four warnings that matter only for conformance.
  bool reportAllWarnings = false;
};

// DCTDecode: JPEG data to rows of 8-bit samples. The header is read at once.
class CDCTDecodeFilter final : public CRowDecodeFilter {
 public:
  // `tables` holds the quantisation and Huffman tables that an abbreviated JPEG stream leaves out.
  explicit CDCTDecodeFilter(CStreamPtr source, const CDCTParameters& parameters = {},
                            IErrorContext* errorContext = nullptr, CStreamPtr tables = {});
  ~CDCTDecodeFilter() override;

  // The given parameters, completed from the header.
  const CDCTParameters& GetParameters() const { return m_parameters; }
  // False when the header could not be read, and after a fatal error.
  bool HasDecompressor() const { return m_decompressor != nullptr; }
  // The rows since the start or the last reset that libjpeg decoded; those that repeat the fill of data that ran out
  // are not among them.
  uint32_t GetDecodedRowCount() const;

  int64_t GetLength() const override;
  bool Reset() override;
  size_t GetBlockSize() const override;

 private:
  class CDecompressor;

  bool DecodeRow(std::span<uint8_t> row) override;
  void Abandon();

  CDCTParameters m_parameters;
  std::unique_ptr<CDecompressor> m_decompressor;
};

// Takes whole rows only.
class CDCTEncodeFilter final : public CBufferedEncodeFilter {
 public:
  explicit CDCTEncodeFilter(CStreamPtr target, const CDCTParameters& parameters = {},
                            IErrorContext* errorContext = nullptr);
  ~CDCTEncodeFilter() override;

  bool IsValid() const override { return m_compressor != nullptr; }
  size_t GetBlockSize() const override;
  size_t Write(std::span<const uint8_t> data) override;

 private:
  class CCompressor;

  bool OnFinish() override;

  CDCTParameters m_parameters;
  size_t m_rowSize;
  std::unique_ptr<CCompressor> m_compressor;
};

}  // namespace ZEB
