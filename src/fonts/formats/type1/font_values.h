// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/checked_size.h"

namespace PFB {

// Holds the plain numbers of a font, set to defaults so that a reader needs to assign only what
// the font states. A table ties keys of the Private dictionary to the vectors they fill, which
// lets code treat the hint arrays in one loop. The vectors do not enforce the capacities named
// here; whoever fills them has to cut longer arrays.
inline constexpr size_t kEncodingSize = 256;

// A position or a displacement in glyph space.
struct Point {
  double x = 0;
  double y = 0;

  bool operator==(const Point&) const = default;
  Point& operator+=(Point other) { return *this = *this + other; }
  friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
  friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
};

// Numbers beyond 32 bits are held to the limits, where a plain cast would be undefined: 3e9 gives
// 2147483647.
inline int32_t Truncate(double value) { return ZEB::SaturatingCast<int32_t>(value); }

// The numbers that Type 1 and CFF fonts have in common, with the defaults of both formats.
struct CFontValues {
  // Alignment zones come as pairs of edges, so 14 values make seven zones and 10 make five.
  static constexpr size_t kMaxBlues = 14;
  static constexpr size_t kMaxOtherBlues = 10;
  static constexpr size_t kMaxStemSnaps = 12;

  static constexpr double kDefaultUnderlinePosition = -100;
  static constexpr double kDefaultUnderlineThickness = 50;
  static constexpr double kDefaultBlueScale = 0.039625;
  static constexpr int32_t kDefaultBlueShift = 7;
  static constexpr int32_t kDefaultBlueFuzz = 1;
  static constexpr int32_t kDefaultLenIV = 4;
  static constexpr double kDefaultExpansionFactor = 0.06;

  // The order is that of the numbers in a FontBBox, so an edge serves as the index into
  // m_fontBBox.
  enum BoxEdge { kLeft, kBottom, kRight, kTop };

  // The default box is all zeros and takes part like any other: joined with {50, -10, 400, 700} it
  // gives {0, -10, 400, 700}, not the box of the glyph alone.
  void UnionFontBBox(const std::array<double, 4>& box) {
    for (const BoxEdge edge : {kLeft, kBottom}) m_fontBBox[edge] = std::min(m_fontBBox[edge], box[edge]);
    for (const BoxEdge edge : {kRight, kTop}) m_fontBBox[edge] = std::max(m_fontBBox[edge], box[edge]);
  }

  int32_t m_paintType = 0;
  int32_t m_fontType = 1;
  // Scales 1000 units of glyph space to 1 unit of text space, so a width of 500 becomes 0.5.
  std::array<double, 6> m_fontMatrix = {0.001, 0, 0, 0.001, 0, 0};
  std::array<double, 4> m_fontBBox = {};
  int32_t m_uniqueID = 0;  // 0 for none.
  int32_t m_uidBase = 0;
  int32_t m_fid = 0;
  double m_strokeWidth = 0;

  double m_italicAngle = 0;
  bool m_isFixedPitch = false;
  double m_underlinePosition = kDefaultUnderlinePosition;
  double m_underlineThickness = kDefaultUnderlineThickness;

  // The arrays hold absolute values.
  std::vector<double> m_blueValues;
  std::vector<double> m_otherBlues;
  std::vector<double> m_familyBlues;
  std::vector<double> m_familyOtherBlues;
  std::vector<double> m_stemSnapH;
  std::vector<double> m_stemSnapV;
  double m_blueScale = kDefaultBlueScale;
  int32_t m_blueShift = kDefaultBlueShift;
  int32_t m_blueFuzz = kDefaultBlueFuzz;
  double m_stdHW = 0;
  double m_stdVW = 0;
  bool m_forceBold = false;
  int32_t m_languageGroup = 0;
  int32_t m_lenIV = kDefaultLenIV;  // Negative when the charstrings are not encrypted.
  double m_expansionFactor = kDefaultExpansionFactor;
};

// One of the hint arrays of the Private dictionary.
struct HintArray {
  const char* key;
  // A pointer to a member, not to a vector: `font.*hints.values` picks the same array out of
  // whichever CFontValues it is applied to, be it a font or one of its masters.
  std::vector<double> CFontValues::*values;
  size_t capacity;
};

inline constexpr HintArray kBlueValues = {"BlueValues", &CFontValues::m_blueValues, CFontValues::kMaxBlues};
inline constexpr HintArray kOtherBlues = {"OtherBlues", &CFontValues::m_otherBlues, CFontValues::kMaxOtherBlues};
inline constexpr HintArray kFamilyBlues = {"FamilyBlues", &CFontValues::m_familyBlues, CFontValues::kMaxBlues};
inline constexpr HintArray kFamilyOtherBlues = {"FamilyOtherBlues", &CFontValues::m_familyOtherBlues,
                                                CFontValues::kMaxOtherBlues};
inline constexpr HintArray kStemSnapH = {"StemSnapH", &CFontValues::m_stemSnapH, CFontValues::kMaxStemSnaps};
inline constexpr HintArray kStemSnapV = {"StemSnapV", &CFontValues::m_stemSnapV, CFontValues::kMaxStemSnaps};
// Readers loop over this table, so a hint array left out of it is read neither for the font nor
// for its masters.
inline constexpr HintArray kHintArrays[] = {kBlueValues,       kOtherBlues, kFamilyBlues,
                                            kFamilyOtherBlues, kStemSnapH,  kStemSnapV};

// The numbers of a CID-keyed font.
struct CIDValues {
  static constexpr int32_t kDefaultCount = 8720;

  int32_t supplement = 0;
  int32_t fontVersion = 0;
  int32_t fontRevision = 0;
  int32_t fontType = 0;
  int32_t count = kDefaultCount;
};

}  // namespace PFB
