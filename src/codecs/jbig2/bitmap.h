// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "codecs/jbig2/budget.h"

namespace JBIG2 {

// T.88, 7.4.1.5, in the order of their codes.
enum class TCombination : uint8_t { Or, And, Xor, Xnor, Replace };

// A bilevel picture in packed rows, leftmost pixel in the highest bit, 1 for black. Bits beyond the width are 0.
class CBitmap {
 public:
  CBitmap() = default;
  CBitmap(uint32_t width, uint32_t height);

  // A white bitmap of a size that the data dictates.
  static CBitmap Create(int64_t width, int64_t height, CBudget& budget);
  static bool IsAcceptableSize(int64_t width, int64_t height);

  int32_t GetWidth() const { return m_width; }
  int32_t GetHeight() const { return m_height; }
  size_t GetRowSize() const { return m_rowSize; }

  std::span<uint8_t> GetBytes() { return m_bytes; }
  std::span<uint8_t> GetRow(int32_t y) { return {m_bytes.data() + y * m_rowSize, m_rowSize}; }
  std::span<const uint8_t> GetRow(int32_t y) const { return {m_bytes.data() + y * m_rowSize, m_rowSize}; }

  // Pixels outside the bitmap are 0.
  uint32_t GetPixel(int64_t x, int64_t y) const {
    if (x < 0 || x >= m_width || y < 0 || y >= m_height) return 0;
    return m_bytes[y * m_rowSize + (x >> 3)] >> (7 - (x & 7)) & 1;
  }
  void SetPixel(int32_t x, int32_t y) { m_bytes[y * m_rowSize + (x >> 3)] |= 0x80 >> (x & 7); }

  void FillBlack();
  // Restores the invariant after whole bytes were written.
  void ClearPadding();

  // Combines `source`, with its top left corner at (x, y), into this bitmap. What falls outside is dropped.
  void Draw(const CBitmap& source, int64_t x, int64_t y, TCombination combination);
  void Draw(const CBitmap& source, int64_t x, int64_t y, TCombination combination, CBudget& budget);
  CBitmap Extract(int64_t x, int64_t y, int64_t width, int64_t height, CBudget& budget) const;

 private:
  int32_t m_width = 0;
  int32_t m_height = 0;
  size_t m_rowSize = 0;
  std::vector<uint8_t> m_bytes;
};

// Symbols and patterns. Dictionaries share the symbols that they pass on.
using TBitmapList = std::vector<std::shared_ptr<const CBitmap>>;

}  // namespace JBIG2
