// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

#include "imaging/tiff/samples_stream.h"

// The streams that bring decoded samples into a depth that PDF knows. They deliver whole pixels or samples.
namespace TIFF {

// Reads the rows of its source as numbers.
class CSampleConversion : public CSamplesStream {
 protected:
  CSampleConversion(ZEB::CStreamPtr source, CImagePtr image);

  // Makes the stream valid. It has `unitsPerPixel` units of that size for each pixel.
  void SetOutput(size_t unitSize, size_t unitsPerPixel);
  enum class TPartialSample { eDrop, eKeep };
  // The samples of the next row, as far as there are any. A sample that the data cut short is dropped, or kept with
  // its missing bits set; IsLastSamplePartial tells which was kept so.
  std::span<const uint64_t> ReadSamples(TPartialSample partial);
  bool IsLastSamplePartial() const { return m_isLastSamplePartial; }

  const uint32_t m_depth;
  const size_t m_samplesPerPixel;

 private:
  size_t m_packedRowSize;
  std::vector<uint8_t> m_packedRow;
  std::vector<uint64_t> m_samples;
  bool m_isLastSamplePartial = false;
};

// Palette indices to RGB: 8 bits per sample for indices of up to 8, otherwise 16. Extra samples are dropped.
class CIndexDecodeFilter final : public CSampleConversion {
 public:
  CIndexDecodeFilter(ZEB::CStreamPtr source, CImagePtr image);

 private:
  size_t ProduceRow(std::span<uint8_t> row, uint64_t index) override;
};

// Samples of fewer than 8 bits to a byte each. All but palette indices are scaled.
class CUnpackStream final : public CSampleConversion {
 public:
  CUnpackStream(ZEB::CStreamPtr source, CImagePtr image);

 private:
  size_t ProduceRow(std::span<uint8_t> row, uint64_t index) override;
};

// Integers of 9 to 32 bits, and 64-bit floating point with white at 511, to 16 bits with the high byte first.
class CIntegerSampleStream final : public CSampleConversion {
 public:
  CIntegerSampleStream(ZEB::CStreamPtr source, CImagePtr image);

 private:
  size_t ProduceRow(std::span<uint8_t> row, uint64_t index) override;
};

}  // namespace TIFF
