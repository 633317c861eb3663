// SPDX-License-Identifier: Apache-2.0
#include "imaging/tiff/conversions.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "base/bit_reader.h"
#include "base/byte_reader.h"
#include "base/checked_size.h"
#include "imaging/sample_rows.h"

namespace TIFF {
namespace {

constexpr size_t kColors = 3;
constexpr uint32_t kMaxIntegerDepth = 32;
constexpr uint32_t kDoubleDepth = 64;
constexpr uint32_t kMaxWord = 65535;

uint16_t ToWord(uint64_t sample, uint32_t depth) {
  constexpr double kWhite = 511;
  if (depth == kDoubleDepth) return ZEB::SaturatingCast<uint16_t>(std::bit_cast<double>(sample) * kMaxWord / kWhite);
  return static_cast<uint16_t>(depth < 16 ? sample * kMaxWord / PDF::GetMaxSample(depth) : sample >> (depth - 16));
}

}  // namespace

CSampleConversion::CSampleConversion(ZEB::CStreamPtr source, CImagePtr image)
    : CSamplesStream(std::move(image), std::move(source)),
      m_depth(m_description.bitsPerSample),
      m_samplesPerPixel(m_description.samplesPerPixel),
      m_packedRowSize(m_description.GetPixelRowSize()) {}

void CSampleConversion::SetOutput(size_t unitSize, size_t unitsPerPixel) {
  if (!ZEB::CheckedAllocationSize(m_description.width, m_samplesPerPixel, sizeof(uint64_t))) return;
  SetRows(m_description.width * unitSize * unitsPerPixel, m_description.height, unitSize);
}

std::span<const uint64_t> CSampleConversion::ReadSamples(TPartialSample partial) {
  m_packedRow.assign(m_packedRowSize, PDF::kMaxSample);
  const size_t bits = m_source->ReadBlock(m_packedRow) * 8;
  const size_t samplesPerRow = m_description.width * m_samplesPerPixel;
  const size_t whole = std::min(bits / m_depth, samplesPerRow);
  const size_t begun = std::min(PDF::DivideRoundingUp<size_t>(bits, m_depth), samplesPerRow);
  m_isLastSamplePartial = partial == TPartialSample::eKeep && begun > whole;
  m_samples.resize(m_isLastSamplePartial ? begun : whole);
  if (m_depth % 8 == 0) {
    ZEB::CByteReader reader(m_packedRow, m_image->GetSampleByteOrder());
    for (uint64_t& sample : m_samples) sample = reader.ReadUInt(m_depth / 8);
  } else {
    ZEB::CBitReader reader(m_packedRow);
    for (uint64_t& sample : m_samples) sample = reader.ReadBits(m_depth);
  }
  return m_samples;
}

CIndexDecodeFilter::CIndexDecodeFilter(ZEB::CStreamPtr source, CImagePtr image)
    : CSampleConversion(std::move(source), std::move(image)) {
  if (m_depth <= 16 && m_description.colorMap.size() == kColors << m_depth)
    SetOutput(kColors * (m_depth > 8 ? 2 : 1), 1);
}

size_t CIndexDecodeFilter::ProduceRow(std::span<uint8_t> row, uint64_t) {
  const std::span<const uint64_t> samples = ReadSamples(TPartialSample::eDrop);
  size_t size = 0;
  for (size_t i = 0; i < samples.size(); i += m_samplesPerPixel) {
    for (size_t color = 0; color < kColors; ++color) {
      const uint32_t value = m_description.colorMap[(color << m_depth) + samples[i]];
      row[size++] = static_cast<uint8_t>(value >> 8);
      if (m_depth > 8) row[size++] = static_cast<uint8_t>(value);
    }
  }
  return size;
}

CUnpackStream::CUnpackStream(ZEB::CStreamPtr source, CImagePtr image)
    : CSampleConversion(std::move(source), std::move(image)) {
  if (m_depth < 8) SetOutput(1, m_samplesPerPixel);
}

size_t CUnpackStream::ProduceRow(std::span<uint8_t> row, uint64_t) {
  const uint32_t max = PDF::GetMaxSample(m_depth);
  const uint32_t newMax = m_description.photometric == TPhotometric::ePalette ? max : PDF::kMaxSample;
  size_t size = 0;
  for (const uint64_t sample : ReadSamples(TPartialSample::eDrop)) {
    row[size++] = static_cast<uint8_t>(sample * newMax / max);
  }
  return size;
}

CIntegerSampleStream::CIntegerSampleStream(ZEB::CStreamPtr source, CImagePtr image)
    : CSampleConversion(std::move(source), std::move(image)) {
  if (m_depth <= kMaxIntegerDepth || m_depth == kDoubleDepth) SetOutput(sizeof(uint16_t), m_samplesPerPixel);
}

size_t CIntegerSampleStream::ProduceRow(std::span<uint8_t> row, uint64_t) {
  // Missing bits of a sample are set; a word, a long or a double that misses bytes is white.
  const std::span<const uint64_t> samples = ReadSamples(TPartialSample::eKeep);
  const bool isLastWhite = IsLastSamplePartial() && std::has_single_bit(m_depth) && m_depth >= 16;
  size_t size = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const uint16_t word = isLastWhite && i + 1 == samples.size() ? kMaxWord : ToWord(samples[i], m_depth);
    row[size++] = static_cast<uint8_t>(word >> 8);
    row[size++] = static_cast<uint8_t>(word);
  }
  return size;
}

}  // namespace TIFF
