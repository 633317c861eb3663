// SPDX-License-Identifier: Apache-2.0
#include "color/images/sample_filters.h"

#include <algorithm>

#include "base/checked_size.h"
#include "color/spaces/color_space.h"
#include "color/spaces/sample_range.h"

namespace PDF {
namespace {

// Converts rows of image samples to 8-bit output, one row for each DecodeRow call. The
// constructors check the format and prepare what the rows need, such as lookup tables. A
// constructor that returns before SetOutputFormat succeeds leaves a filter that is not valid.
// DecodeRow gets its source row from the readers of CSampleRowFilter and returns false when that
// row is empty. Sizes are counted in bytes here, and BitsOf turns them into the bits per pixel
// that SetOutputFormat takes.
bool CanScaleTo8Bits(const CImageInfo& info) { return info.bitsPerComponent <= 8 || info.bitsPerComponent == 16; }

int64_t BitsOf(int64_t bytes) { return 8 * bytes; }

}  // namespace

CConvertTo8BPCFilter::CConvertTo8BPCFilter(ZEB::CStreamPtr source, const CImageInfo& info)
    : CSampleRowFilter(std::move(source), info) {
  if (CanScaleTo8Bits(info)) SetOutputFormat(BitsOf(m_components));
}

bool CConvertTo8BPCFilter::DecodeRow(std::span<uint8_t> row) {
  const std::span<const uint8_t> samples = ReadUnpackedRow(TUnpacking::eScale);
  std::ranges::copy(samples, row.begin());
  return !samples.empty();
}

CApplyDecodeFilter::CApplyDecodeFilter(ZEB::CStreamPtr source, const CImageInfo& info, std::span<const double> decode)
    : CSampleRowFilter(std::move(source), info) {
  // SetOutputFormat also refuses an image without components, which is what a missing colour space
  // gives, so the code below can use the colour space.
  if (!CanScaleTo8Bits(info) || m_components > DOC::kMaxComponents || std::ssize(decode) < 2 * m_components ||
      !SetOutputFormat(BitsOf(m_components))) {
    return;
  }
  // The tables are indexed by unpacked samples. Scaled ones reach 255 at any depth, while indices
  // keep their value, so that 4-bit indices end at 15.
  const double topSample = GetNaturalUnpacking() == TUnpacking::eScale ? 255 : (1 << info.bitsPerComponent) - 1;
  for (int component = 0; component < m_components; ++component) {
    const auto [from, to] = DOC::CSampleRange::At(decode, component);
    const auto [low, high] = DOC::CSampleRange::At(info.colorSpace->GetRange(), component);
    std::array<uint8_t, 256>& table = m_tables.emplace_back();
    for (size_t sample = 0; sample < table.size(); ++sample) {
      const double value = from + sample * (to - from) / topSample;
      // With a Decode pair of 1 0 and a range of 0 to 1, sample 0 gives 255, sample 51 gives 0.8
      // and so 204, and sample 255 gives 0. Entries above topSample can leave the range and are
      // saturated. A range without extent gives 0 instead of a division by zero.
      table[sample] = ZEB::SaturatingCast<uint8_t>(high == low ? 0 : (value - low) / (high - low) * 255 + 0.5);
    }
  }
}

bool CApplyDecodeFilter::DecodeRow(std::span<uint8_t> row) {
  const std::span<const uint8_t> samples = ReadUnpackedRow(GetNaturalUnpacking());
  // Samples are interleaved, so each table steps through the row by the number of components.
  for (size_t component = 0; component < m_tables.size(); ++component) {
    for (size_t i = component; i < samples.size(); i += m_tables.size()) row[i] = m_tables[component][samples[i]];
  }
  return !samples.empty();
}

CConvertToBaseCSFilter::CConvertToBaseCSFilter(ZEB::CStreamPtr source, const CImageInfo& info, TPalette palette)
    : CSampleRowFilter(std::move(source), info) {
  // An index is a single component, so any other count cannot belong to a palette image.
  if (m_components != 1) return;
  const CColorSpace* base = info.colorSpace->GetBaseColorSpace();
  const size_t entrySize = base ? base->GetComponentCount() : 3;
  const size_t written = palette == TPalette::eGray ? 1 : entrySize;
  if (entrySize == 0 || entrySize > DOC::kMaxComponents || !SetOutputFormat(BitsOf(written))) return;

  const std::span<const uint8_t> lookup = info.colorSpace->GetLookup();
  const size_t entries = lookup.size() / entrySize;
  m_entries.Fill(written, [&](std::span<const uint8_t>, std::span<uint8_t> results, size_t count) {
    for (size_t i = 0; entries > 0 && i < count; ++i) {
      // An index past the palette takes the last entry: with 4 RGB entries, index 9 copies bytes 9
      // to 11. For a gray palette `written` is 1, but the step through the lookup is still the
      // full entry size.
      std::copy_n(&lookup[std::min(i, entries - 1) * entrySize], written, &results[i * written]);
    }
    return true;
  });
}

bool CConvertToBaseCSFilter::DecodeRow(std::span<uint8_t> row) {
  // Whole bytes are whole indices: a row that the source cuts short still gives the pixels that it has.
  const bool isBytewise = m_info.bitsPerComponent == 8;
  const std::span<const uint8_t> indices = isBytewise ? ReadPackedRowOrRest() : ReadUnpackedRow(TUnpacking::eKeepValue);
  m_entries.Map(indices, row);
  // The output ends after the pixels that have an index: if 40 of 100 indices arrive and entries
  // have 3 bytes, 120 of the 300 bytes count.
  if (isBytewise && indices.size() < GetPackedRowSize())
    EndWithShortRow(indices.size() * (GetRowSize() / m_info.width));
  return !indices.empty();
}

CConvertColorFilter::CConvertColorFilter(ZEB::CStreamPtr source, const CImageInfo& info, DOC::TColorFormat format)
    : CSampleRowFilter(std::move(source), info), m_format(format) {
  if (info.bitsPerComponent <= 8) SetOutputFormat(BitsOf(GetPixelSize(format)));
}

bool CConvertColorFilter::DecodeRow(std::span<uint8_t> row) {
  const std::span<const uint8_t> samples = ReadUnpackedRow(GetNaturalUnpacking());
  return !samples.empty() && m_info.colorSpace->ConvertSamples(samples, row, m_info.width, m_format);
}

CUnmatteFilter::CUnmatteFilter(ZEB::CStreamPtr source, const CImageInfo& info, ZEB::CStreamPtr softMask,
                               int softMaskBitsPerComponent, const DOC::CColor& matte)
    : CSampleRowFilter(std::move(source), info),
      m_softMask(ZEB::MakeObject<ZEB::CBufferedInputStream>(std::move(softMask))) {
  // The matte needs a level for each component, because DecodeRow steps through a pixel by running
  // over m_matte.
  if (info.bitsPerComponent != 8 || softMaskBitsPerComponent != 8 || matte.GetCount() != m_components ||
      !m_softMask->IsValid() || !SetOutputFormat(BitsOf(m_components))) {
    return;
  }
  // Beyond this distance from the range every result is 0 or 255 anyway, and the arithmetic stays in range.
  constexpr double kFarthestLevel = 1 << 20;
  for (int i = 0; i < m_components; ++i) {
    const auto [low, high] = DOC::CSampleRange::At(info.colorSpace->GetRange(), i);
    // Maps the component's range to 0 to 255: in a range of -100 to 100, a matte of 100 becomes
    // 255.
    const double level = high == low ? 0 : (matte[i] - low) / (high - low) * 255;
    m_matte.push_back(ZEB::SaturatingCast<int>(std::clamp(level, -kFarthestLevel, kFarthestLevel)));
  }
}

bool CUnmatteFilter::DecodeRow(std::span<uint8_t> row) {
  m_alphaRow.resize(m_info.width);
  const std::span<const uint8_t> blended = ReadPackedRow();
  // One row is taken from each stream, which keeps image and mask in step. If either has no full
  // row left, the data ends.
  if (blended.empty() || m_softMask->ReadBlock(m_alphaRow) < m_alphaRow.size()) return false;
  size_t i = 0;
  for (const int alpha : m_alphaRow) {
    for (const int matte : m_matte) {
      // Blending moved the colour towards the matte in proportion to alpha, so the distance from
      // the matte is stretched by 255 / alpha. With matte 0, alpha 128 and a blended 64, the
      // result is 64 * 255 / 128 = 127. At alpha 0 the colour is lost, and 255 stands in without a
      // division.
      row[i] = static_cast<uint8_t>(alpha == 0 ? 255 : std::clamp(matte + (blended[i] - matte) * 255 / alpha, 0, 255));
      ++i;
    }
  }
  return true;
}

}  // namespace PDF
