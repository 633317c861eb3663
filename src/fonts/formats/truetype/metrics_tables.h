// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "base/checked_size.h"
#include "fonts/formats/truetype/table.h"

// The tables of fixed layout. Fields carry the names that the OpenType specification gives them.
namespace TTF {

// Truncates toward zero and saturates; NaN gives 0.
constexpr int16_t ToShort(double value) { return ZEB::SaturatingCast<int16_t>(value); }
constexpr uint16_t ToUShort(double value) { return ZEB::SaturatingCast<uint16_t>(value); }

// A bounding box in font units.
struct CBox {
  void Include(const CBox& other) {
    xMin = std::min(xMin, other.xMin);
    yMin = std::min(yMin, other.yMin);
    xMax = std::max(xMax, other.xMax);
    yMax = std::max(yMax, other.yMax);
  }
  bool operator==(const CBox&) const = default;

  int16_t xMin = 0;
  int16_t yMin = 0;
  int16_t xMax = 0;
  int16_t yMax = 0;
};

// The font header.
class CHead : public CTable {
 public:
  static constexpr uint32_t kLength = 54;
  static constexpr uint32_t kCheckSumOffset = 8;
  static constexpr uint32_t kMagicNumber = 0x5F0F3CF5;
  static constexpr uint16_t kFlagBaselineAtZero = 0x01, kFlagBearingAtZero = 0x02, kFlagInstructionsAlterWidth = 0x10;
  static constexpr uint16_t kStyleBold = 0x01, kStyleItalic = 0x02, kStyleCondensed = 0x20, kStyleExtended = 0x40;
  static constexpr int16_t kShortLoca = 0, kLongLoca = 1;
  // The range that the OpenType specification gives; readers refuse a program outside it.
  static constexpr uint16_t kMinUnitsPerEm = 16, kMaxUnitsPerEm = 16384;

  bool Write(CTTF& font) override;
  bool Read(CTTF& font) override;

  uint32_t version = 0;
  uint32_t fontRevision = 0;
  uint32_t checkSumAdjustment = 0;
  uint32_t magicNumber = 0;
  uint16_t flags = 0;
  uint16_t unitsPerEm = 0;
  int64_t created = 0;
  int64_t modified = 0;
  CBox box;
  uint16_t macStyle = 0;
  uint16_t lowestRecPPEM = 0;
  int16_t fontDirectionHint = 0;
  int16_t indexToLocFormat = kShortLoca;
  int16_t glyphDataFormat = 0;
};

struct CMetric {
  bool operator==(const CMetric&) const = default;

  uint16_t advance = 0;
  int16_t sideBearing = 0;
};

// The horizontal header.
class Chhea : public CTable {
 public:
  static constexpr uint32_t kLength = 36;

  bool Write(CTTF& font) override;
  bool Read(CTTF& font) override;

  // Widen the extreme values so that they cover one more glyph, or the glyphs of another font.
  void IncludeMetric(CMetric metric);
  void IncludeExtent(CMetric metric, const CBox& box);
  void Include(const Chhea& other);

  uint32_t version = 0;
  int16_t ascender = 0;
  int16_t descender = 0;
  int16_t lineGap = 0;
  uint16_t advanceWidthMax = 0;
  int16_t minLeftSideBearing = 0;
  int16_t minRightSideBearing = 0;
  int16_t xMaxExtent = 0;
  int16_t caretSlopeRise = 0;
  int16_t caretSlopeRun = 0;
  int16_t caretOffset = 0;
  std::array<int16_t, 4> reserved{};
  int16_t metricDataFormat = 0;
  uint16_t numberOfHMetrics = 0;
};

// The vertical header has the layout of the horizontal one: numberOfHMetrics holds numOfLongVerMetrics,
// advanceWidthMax holds advanceHeightMax, and so on.
class Cvhea : public Chhea {
 public:
  bool Write(CTTF& font) override;
};

// The glyph count and the memory that a rasteriser needs.
class Cmaxp : public CTable {
 public:
  static constexpr uint32_t kVersionCFF = 0x00005000, kVersionTrueType = kFixedOne;
  static constexpr uint32_t kLengthCFF = 6, kLengthTrueType = 32;

  bool Write(CTTF& font) override;
  bool Read(CTTF& font) override;

  uint32_t version = 0;
  uint16_t numGlyphs = 0;
  uint16_t maxPoints = 0;
  uint16_t maxContours = 0;
  uint16_t maxCompositePoints = 0;
  uint16_t maxCompositeContours = 0;
  uint16_t maxZones = 0;
  uint16_t maxTwilightPoints = 0;
  uint16_t maxStorage = 0;
  uint16_t maxFunctionDefs = 0;
  uint16_t maxInstructionDefs = 0;
  uint16_t maxStackElements = 0;
  uint16_t maxSizeOfInstructions = 0;
  uint16_t maxComponentElements = 0;
  uint16_t maxComponentDepth = 0;
};

// The horizontal metrics, expanded to one record for every glyph.
class Chmtx : public CTable {
 public:
  bool Write(CTTF& font) override;
  bool Read(CTTF& font) override;

  void SetMetricsCount(size_t count) { metrics.resize(count); }
  // Zero for a glyph without record.
  CMetric GetMetric(size_t glyph) const { return glyph < metrics.size() ? metrics[glyph] : CMetric{}; }

  std::vector<CMetric> metrics;

 protected:
  void ReadMetrics(size_t glyphCount, size_t longCount);
  void WriteMetrics(size_t glyphCount, size_t longCount);
};

// The vertical metrics, expanded likewise.
class Cvmtx : public Chmtx {
 public:
  bool Write(CTTF& font) override;
  bool Read(CTTF& font) override;
};

// The OS/2 and Windows metrics, up to version 4.
class COS_2 : public CTable {
 public:
  static constexpr uint32_t kMinLength = 68, kLengthVersion0 = 78, kLengthVersion1 = 86, kLengthVersion2 = 96;
  static constexpr uint16_t kSelectionItalic = 0x01, kSelectionBold = 0x20;
  static constexpr uint32_t kCodePageLatin1 = 0x00000001, kCodePageSymbol = 0x80000000;

  bool Write(CTTF& font) override;
  bool Read(CTTF& font) override;

  uint16_t version = 0;
  int16_t xAvgCharWidth = 0;
  uint16_t usWeightClass = 0;
  uint16_t usWidthClass = 0;
  uint16_t fsType = 0;
  int16_t ySubscriptXSize = 0;
  int16_t ySubscriptYSize = 0;
  int16_t ySubscriptXOffset = 0;
  int16_t ySubscriptYOffset = 0;
  int16_t ySuperscriptXSize = 0;
  int16_t ySuperscriptYSize = 0;
  int16_t ySuperscriptXOffset = 0;
  int16_t ySuperscriptYOffset = 0;
  int16_t yStrikeoutSize = 0;
  int16_t yStrikeoutPosition = 0;
  int16_t sFamilyClass = 0;
  std::array<uint8_t, 10> panose{};
  std::array<uint32_t, 4> ulUnicodeRange{};
  TTag achVendID = 0;
  uint16_t fsSelection = 0;
  uint16_t usFirstCharIndex = 0;
  uint16_t usLastCharIndex = 0;
  int16_t sTypoAscender = 0;
  int16_t sTypoDescender = 0;
  int16_t sTypoLineGap = 0;
  uint16_t usWinAscent = 0;
  uint16_t usWinDescent = 0;
  uint32_t ulCodePageRange1 = 0;
  uint32_t ulCodePageRange2 = 0;
  int16_t sxHeight = 0;
  int16_t sCapHeight = 0;
  uint16_t usDefaultChar = 0;
  uint16_t usBreakChar = 0;
  uint16_t usMaxContext = 0;
};

}  // namespace TTF
