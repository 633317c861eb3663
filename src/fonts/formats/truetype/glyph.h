// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/byte_writer.h"
#include "fonts/formats/truetype/metrics_tables.h"
#include "fonts/formats/truetype/table.h"

namespace TTF {

// No walk through composite glyphs goes deeper.
constexpr int kMaxComponentDepth = 64;

struct CPoint {
  static constexpr uint8_t kOnCurve = 0x01;

  bool IsOnCurve() const { return flags & kOnCurve; }
  bool IsAt(const CPoint& other) const { return x == other.x && y == other.y; }

  int16_t x = 0;
  int16_t y = 0;
  uint8_t flags = 0;
};

// One glyph placed within a composite glyph.
struct CComponent {
  static constexpr uint16_t kArgsAreWords = 0x0001, kArgsAreXYValues = 0x0002, kHaveScale = 0x0008,
                            kMoreComponents = 0x0020, kHaveXAndYScale = 0x0040, kHaveTwoByTwo = 0x0080,
                            kHaveInstructions = 0x0100, kUseMyMetrics = 0x0200, kOverlapCompound = 0x0400,
                            kScaledOffset = 0x0800, kUnscaledOffset = 0x1000;
  // 1.0 as a 2.14 fixed-point number.
  static constexpr int16_t kOne = 0x4000;

  bool IsTransformed() const { return xscale != kOne || scale01 != 0 || scale10 != 0 || yscale != kOne; }

  uint16_t flags = kArgsAreXYValues;
  uint16_t glyphIndex = 0;
  int16_t xscale = kOne;
  int16_t scale01 = 0;
  int16_t scale10 = 0;
  int16_t yscale = kOne;
  // The offset or, without kArgsAreXYValues, the numbers of the two points that are to coincide.
  int16_t dx = 0;
  int16_t dy = 0;
};

// A decoded glyph description: empty, simple (contours of points) or composite (components).
struct CGlyph {
  static constexpr int16_t kComposite = -1;
  static constexpr uint32_t kHeaderLength = 10;

  bool IsSimple() const { return numberOfContours > 0; }
  bool IsComposite() const { return numberOfContours == kComposite; }
  std::span<const CPoint> GetContour(size_t index) const;

  // The description as the glyf table holds it, padded to a multiple of four bytes.
  std::vector<uint8_t> Encode() const;
  // Empties the glyph but keeps the room of its lists, for a reader of glyph after glyph.
  void Clear();

  int16_t numberOfContours = 0;
  CBox box;
  std::vector<uint16_t> endPtsOfContours;
  std::vector<uint8_t> instructions;
  std::vector<CPoint> points;
  std::vector<CComponent> components;
};

// The glyph data. Its bytes are never regenerated as a whole: Read and Write handle the one glyph at the position.
class CGlyf : public CTable {
 public:
  bool Write(CTTF& font) override;
  bool Read(CTTF& font) override;

  void MoveFrom(CGlyf& other);

  CGlyph glyph;

 private:
  bool ReadSimple();
  bool ReadPointFlags();
  void ReadCoordinates(int16_t CPoint::*axis, uint8_t shortFlag, uint8_t sameOrPositiveFlag);
  void ReadComposite();
  CComponent ReadComponent();
};

// The offsets of the glyphs within the glyph data.
class CTTF_loca : public CTable {
 public:
  static uint32_t GetEntrySize(const CHead& head) { return head.indexToLocFormat == CHead::kLongLoca ? 4 : 2; }

  // An index beyond the table gives its last entry.
  uint32_t GetEntry(const CHead& head, size_t index) const;
  // The table grows as needed.
  void SetEntry(const CHead& head, size_t index, uint32_t offset);
  // Replaces the table by these offsets.
  void SetEntries(const CHead& head, std::span<const uint32_t> offsets);
};

// Short loca entries reach the offsets below this.
constexpr uint32_t kShortLocaLimit = 0x20000;

// Collects glyph descriptions in glyph order, and then replaces the glyf and loca tables of a font.
class CGlyfBuilder {
 public:
  // Each description is padded to a multiple of `alignment`.
  explicit CGlyfBuilder(size_t alignment = 2) : m_alignment(alignment) {}

  void Append(std::span<const uint8_t> description);
  // Makes room for descriptions of about this many glyphs and bytes.
  void Reserve(size_t glyphCount, size_t dataSize);

  // The loca table gets the format asked for, or the long one if the offsets need it. False, with the font unchanged,
  // when the descriptions have outgrown what a font may hold.
  bool MoveInto(CTTF& font, int16_t indexToLocFormat);

 private:
  size_t m_alignment;
  ZEB::CByteWriter m_data;
  std::vector<uint32_t> m_offsets{0};
  bool m_tooLarge = false;
};

}  // namespace TTF
