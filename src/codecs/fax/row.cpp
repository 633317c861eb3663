// SPDX-License-Identifier: Apache-2.0
#include "codecs/fax/row.h"

#include <algorithm>
#include <bit>

namespace FAX {
namespace {

// Sets the bits from `begin` up to `end`.
void SetBits(std::span<uint8_t> pixels, size_t begin, size_t end) {
  if (begin == end) return;
  const size_t first = begin / 8;
  const size_t last = (end - 1) / 8;
  const auto head = static_cast<uint8_t>(0xFF >> begin % 8);
  const auto tail = static_cast<uint8_t>(0xFF << (7 - (end - 1) % 8));
  if (first == last) {
    pixels[first] |= head & tail;
    return;
  }
  pixels[first] |= head;
  std::ranges::fill(pixels.subspan(first + 1, last - first - 1), uint8_t{0xFF});
  pixels[last] |= tail;
}

// The position of the first bit from `begin` on that differs from the bits of `fill`.
size_t FindChange(std::span<const uint8_t> pixels, size_t begin, uint8_t fill) {
  size_t index = begin / 8;
  auto different = static_cast<uint8_t>((pixels[index] ^ fill) & (0xFF >> begin % 8));
  while (different == 0 && index + 1 < pixels.size()) different = pixels[++index] ^ fill;
  return index * 8 + static_cast<size_t>(std::countl_zero(different));
}

}  // namespace

void CRow::Clear() {
  m_changes.clear();
  m_length = 0;
  m_hasRuns = false;
  m_isOverlong = false;
}

void CRow::Pack(std::span<uint8_t> pixels, Color ones) const {
  std::ranges::fill(pixels.first(GetPackedSize(m_width)), uint8_t{0});
  // Run i ends at change i, and the even runs are white.
  for (size_t run = ones == Color::White ? 0 : 1; run <= m_changes.size(); run += 2) {
    SetBits(pixels, static_cast<size_t>(run == 0 ? 0 : m_changes[run - 1]), static_cast<size_t>(GetChange(run)));
  }
}

void CRow::Unpack(std::span<const uint8_t> pixels, Color ones) {
  Clear();
  pixels = pixels.first(GetPackedSize(m_width));
  for (Color color = Color::White; !IsFull(); color = Opposite(color)) {
    const size_t end = FindChange(pixels, static_cast<size_t>(m_length), color == ones ? 0xFF : 0x00);
    AddRun(color, std::min(static_cast<int64_t>(end), m_width) - m_length);
  }
}

}  // namespace FAX
