// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace FAX {

enum class Color { White, Black };

constexpr Color Opposite(Color color) { return color == Color::White ? Color::Black : Color::White; }

// The bytes of a row of packed pixels.
constexpr size_t GetPackedSize(int64_t width) { return static_cast<size_t>((width + 7) / 8); }

// A row of pixels, held as its changing elements (T.4, 4.2.1.3.1): the ascending positions at which the colour
// changes, first from white to black.
class CRow {
 public:
  // An empty row. As a reference row it counts as white.
  explicit CRow(int64_t width) : m_width(width) {}

  int64_t GetWidth() const { return m_width; }
  // The pixels that the runs cover so far.
  int64_t GetLength() const { return m_length; }
  bool IsFull() const { return m_length == m_width; }
  bool HasRuns() const { return m_hasRuns; }
  // Whether a run had to be cut at the width.
  bool IsOverlong() const { return m_isOverlong; }
  // The width for an index beyond the last change.
  int64_t GetChange(size_t index) const { return index < m_changes.size() ? m_changes[index] : m_width; }

  void Clear();
  void AddRun(Color color, int64_t length) {
    m_hasRuns = true;
    if (length > m_width - m_length) {
      length = m_width - m_length;
      m_isOverlong = true;
    }
    if (length == 0) return;
    if ((m_changes.size() % 2 != 0) != (color == Color::Black)) m_changes.push_back(m_length);
    m_length += length;
  }
  void FillWithWhite() { AddRun(Color::White, m_width - m_length); }

  // Packed pixels run from the most significant bit; `ones` is the colour of a set bit. Pack clears the spare bits.
  void Pack(std::span<uint8_t> pixels, Color ones) const;
  void Unpack(std::span<const uint8_t> pixels, Color ones);

 private:
  int64_t m_width;
  int64_t m_length = 0;
  std::vector<int64_t> m_changes;
  bool m_hasRuns = false;
  bool m_isOverlong = false;
};

// Finds the changing elements b1 and b2 on a reference row while the coding row moves on.
class CReferenceCursor {
 public:
  struct SChanges {
    int64_t b1;
    int64_t b2;
  };

  // The position of a0 at the start of a row.
  static constexpr int64_t kBeforeRow = -1;

  explicit CReferenceCursor(const CRow& row) : m_row(row) {}

  // `a0` lies before the end of the row and never moves back.
  SChanges Find(int64_t a0, Color color) {
    while (m_row.GetChange(m_index) <= a0) ++m_index;
    const size_t b1 = m_index + ((m_index % 2 != 0) != (color == Color::Black));
    return {m_row.GetChange(b1), m_row.GetChange(b1 + 1)};
  }

 private:
  const CRow& m_row;
  size_t m_index = 0;
};

}  // namespace FAX
