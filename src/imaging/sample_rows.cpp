// SPDX-License-Identifier: Apache-2.0
#include "imaging/sample_rows.h"

#include <algorithm>

#include "base/bit_reader.h"

namespace PDF {

std::vector<uint8_t> ExpandRow(std::span<const uint8_t> row, const CImageDescription& page) {
  constexpr size_t kEntrySize = CImageDescription::kPaletteEntrySize;
  const auto depth = static_cast<unsigned>(page.bitsPerComponent);
  const size_t samples = static_cast<size_t>(page.width) * page.components;
  ZEB::CBitReader reader(row);

  if (page.colorType == TColorType::eIndexed) {
    std::vector<uint8_t> colors(samples * kEntrySize);
    for (size_t x = 0; x < samples; ++x) {
      const size_t index = reader.ReadBits(depth);
      if (index >= page.GetPaletteSize()) continue;
      std::copy_n(&page.palette[index * kEntrySize], kEntrySize, &colors[x * kEntrySize]);
    }
    return colors;
  }
  if (depth == 8) return {row.begin(), row.end()};
  std::vector<uint8_t> bytes(samples);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(reader.ReadBits(depth) * kMaxSample / GetMaxSample(depth));
  return bytes;
}

std::vector<uint8_t> FlattenRow(std::span<const uint8_t> row, const CImageDescription& page) {
  std::vector<uint8_t> samples = ExpandRow(row, page);
  if (!HasAlpha(page.colorType)) return samples;

  const int paper = IsCMYK(page.colorType) ? 0 : kMaxSample;
  const size_t colors = page.components - 1;
  size_t size = 0;
  for (size_t pixel = 0; pixel < samples.size(); pixel += colors + 1) {
    const int alpha = samples[pixel + colors];
    const int weight = page.premultipliedAlpha ? kMaxSample : alpha;
    for (size_t i = 0; i < colors; ++i) {
      const int blended = (samples[pixel + i] * weight + paper * (kMaxSample - alpha)) / kMaxSample;
      samples[size++] = static_cast<uint8_t>(std::min<int>(blended, kMaxSample));
    }
  }
  samples.resize(size);
  return samples;
}

}  // namespace PDF
