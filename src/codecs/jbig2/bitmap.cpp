// SPDX-License-Identifier: Apache-2.0
#include "codecs/jbig2/bitmap.h"

#include <algorithm>

namespace JBIG2 {
namespace {

// Allocates packed one-bit bitmaps within size limits and combines them a byte at a time. Both
// forms of Draw end in CombineRows, which clips the source to the target and gets source pixels,
// shifted into line with each target byte, from EightPixelsAt. Create charges the budget before it
// allocates, and Extract is a Create followed by a replacing Draw with negated offsets.
constexpr int64_t kMaxSide = 1 << 24;
constexpr int64_t kMaxPixels = int64_t{1} << 32;

// The eight pixels from `x` on, which may begin up to seven pixels before the row.
uint8_t EightPixelsAt(std::span<const uint8_t> row, int64_t x) {
  const int64_t index = x >> 3;
  // For x = -3 the index is -1, so high is 0 and the shift is 3: three white pixels, then the
  // first five of the row.
  const uint32_t high = index >= 0 ? row[index] : 0;
  const uint32_t low = index + 1 < std::ssize(row) ? row[index + 1] : 0;
  return static_cast<uint8_t>((high << 8 | low) >> (8 - (x & 7)));
}

template <class Operation>
void CombineRows(CBitmap& target, const CBitmap& source, int64_t x, int64_t y, Operation combine) {
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t right = std::min<int64_t>(x + source.GetWidth(), target.GetWidth());
  const int64_t bottom = std::min<int64_t>(y + source.GetHeight(), target.GetHeight());
  // Without shared columns, last could lie before first. Rows need no such test, as the loop then
  // does not run.
  if (left >= right) return;

  const int64_t first = left >> 3;
  const int64_t last = (right - 1) >> 3;
  // With left 3 and right 13 the masks are 0x1F for byte 0 and 0xF8 for byte 1, so pixels 3 to 12
  // change and their neighbours, padding included, stay.
  const uint8_t firstMask = 0xFF >> (left & 7);
  const uint8_t lastMask = 0xFF << (7 - ((right - 1) & 7));
  for (int64_t row = std::max<int64_t>(y, 0); row < bottom; ++row) {
    const std::span<const uint8_t> from = source.GetRow(static_cast<int32_t>(row - y));
    const std::span<uint8_t> to = target.GetRow(static_cast<int32_t>(row));
    for (int64_t i = first; i <= last; ++i) {
      const uint8_t mask = (i == first ? firstMask : 0xFF) & (i == last ? lastMask : 0xFF);
      // The position passed is at least -7, as left is never below x, and below the source width,
      // as i * 8 is below right.
      to[i] = (to[i] & ~mask) | (combine(to[i], EightPixelsAt(from, i * 8 - x)) & mask);
    }
  }
}

}  // namespace

CBitmap::CBitmap(uint32_t width, uint32_t height)
    : m_width(width), m_height(height), m_rowSize((size_t{width} + 7) / 8), m_bytes(m_rowSize * height) {}

bool CBitmap::IsAcceptableSize(int64_t width, int64_t height) {
  // The sides are tested first, so the product is at most 2^48 and cannot overflow.
  return width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

CBitmap CBitmap::Create(int64_t width, int64_t height, CBudget& budget) {
  constexpr uint64_t kItemsPerBitmap = 8;
  Require(IsAcceptableSize(width, height), "A bitmap has an impossible size");
  budget.SpendItems(kItemsPerBitmap);
  // Spent before the allocation, so an oversized request throws without taking the memory.
  budget.SpendPixels((width + 7) * height);
  return CBitmap(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

void CBitmap::FillBlack() {
  std::ranges::fill(m_bytes, 0xFF);
  ClearPadding();
}

void CBitmap::ClearPadding() {
  // A width of 16 would otherwise shift by 8 and clear the last byte of each row. A width of 10
  // keeps 0xC0.
  if (m_width % 8 == 0) return;
  for (int32_t y = 0; y < m_height; ++y) GetRow(y).back() &= 0xFF << (8 - m_width % 8);
}

void CBitmap::Draw(const CBitmap& source, int64_t x, int64_t y, TCombination combination) {
  switch (combination) {
    case TCombination::Or:
      return CombineRows(*this, source, x, y, [](uint8_t a, uint8_t b) { return a | b; });
    case TCombination::And:
      return CombineRows(*this, source, x, y, [](uint8_t a, uint8_t b) { return a & b; });
    case TCombination::Xor:
      return CombineRows(*this, source, x, y, [](uint8_t a, uint8_t b) { return a ^ b; });
    case TCombination::Xnor:
      return CombineRows(*this, source, x, y, [](uint8_t a, uint8_t b) { return ~(a ^ b); });
    case TCombination::Replace:
      return CombineRows(*this, source, x, y, [](uint8_t, uint8_t b) { return b; });
  }
}

void CBitmap::Draw(const CBitmap& source, int64_t x, int64_t y, TCombination combination, CBudget& budget) {
  // Charges one budget pixel per byte of the smaller bitmap, as whole bytes are combined.
  budget.SpendPixels(std::min(source.m_bytes.size(), m_bytes.size()));
  Draw(source, x, y, combination);
}

CBitmap CBitmap::Extract(int64_t x, int64_t y, int64_t width, int64_t height, CBudget& budget) const {
  CBitmap part = Create(width, height, budget);
  part.Draw(*this, -x, -y, TCombination::Replace);
  return part;
}

}  // namespace JBIG2
