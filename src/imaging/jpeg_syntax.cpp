// SPDX-License-Identifier: Apache-2.0
#include "imaging/jpeg_syntax.h"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace JPEG {
namespace {

using namespace std::string_view_literals;

// Splits JPEG data into marker segments and runs of entropy-coded data, one for each call of
// ReadSegment, and writes them back with WriteTo. Entropy-coded runs keep their stuffed zeros, so
// they are written unchanged.
constexpr uint8_t kPrefix = 0xFF;
constexpr size_t kLengthSize = 2;

bool HasLength(uint8_t marker) { return marker > eTEM && (marker < eRST0 || marker > eEOI); }

// Up to the first 0xFF that no stuffed zero follows.
size_t CountEntropyCoded(std::span<const uint8_t> data) {
  // FF 00 stands for a data byte FF: in 12 FF 00 34 FF D9, the count is 4.
  auto end = std::ranges::find(data, kPrefix);
  while (data.end() - end >= 2 && end[1] == 0) end = std::find(end + 2, data.end(), kPrefix);
  return end - data.begin();
}

}  // namespace

bool CSegment::IsJFIF() const { return marker == eAPP0 && ZEB::AsText(data).starts_with("JFIF\0"sv); }

std::optional<uint8_t> CSegment::GetAdobeTransform() const {
  constexpr size_t kTransformOffset = 11;
  if (marker != eAPP14 || data.size() <= kTransformOffset || !ZEB::AsText(data).starts_with("Adobe")) return {};
  return data[kTransformOffset];
}

void CSegment::WriteTo(ZEB::CByteWriter& output) const {
  if (marker != eEntropyCoded) output.WriteUInt16(kPrefix << 8 | marker);
  if (HasLength(marker)) output.WriteUInt16(static_cast<uint16_t>(data.size() + kLengthSize));
  output.WriteBytes(data);
}

std::optional<CSegment> ReadSegment(ZEB::CByteReader& input) {
  do {  // Once for each fill byte.
    // Tested again after a fill byte, because FF FF 00 is a fill byte before stuffed data.
    if (const size_t size = CountEntropyCoded(input.GetRest())) return CSegment{eEntropyCoded, input.ReadBytes(size)};
    input.Skip(1);
  } while (input.Peek() == kPrefix);

  CSegment segment{input.ReadUInt8()};
  if (HasLength(segment.marker)) {
    // The length counts its own two bytes; a smaller value is raised to 2, or the subtraction
    // would wrap around.
    segment.data = input.ReadBytes(std::max<size_t>(input.ReadUInt16(), kLengthSize) - kLengthSize);
  }
  if (input.HasFailed() || segment.marker == eEOI) return std::nullopt;
  return segment;
}

size_t GetHuffmanTableSize(std::span<const uint8_t> counts) {
  // The type of the start value makes the sum a size_t, so it does not wrap at a byte.
  return std::accumulate(counts.begin(), counts.end(), kHuffmanCountsSize);
}

}  // namespace JPEG
