// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "fonts/formats/type1/charstring_operators.h"

namespace CFF {

using PFB::Escaped;

// The lead bytes of operands, beside those of PFB::SmallInteger.
inline constexpr uint8_t kShortIntegerByte = 28;
inline constexpr uint8_t kLongIntegerByte = 29;  // In DICTs only.
inline constexpr uint8_t kRealByte = 30;         // In DICTs only.

inline constexpr double kFixedOne = 65536;

// The one-byte DICT operators end here; the bytes up to the first operand are reserved.
inline constexpr uint8_t kLastDictOperator = 21;

// The digits of a DICT real that are not decimal ones.
enum RealNibble : uint8_t { kPoint = 0xA, kExponent = 0xB, kNegativeExponent = 0xC, kMinus = 0xE, kEndOfNumber = 0xF };

// Technical Note 5177, appendix A.
enum class Type2Operator : uint16_t {
  HStem = 1,
  VStem = 3,
  VMoveTo = 4,
  RLineTo = 5,
  HLineTo = 6,
  VLineTo = 7,
  RRCurveTo = 8,
  CallSubr = 10,
  Return = 11,
  EndChar = 14,
  HStemHM = 18,
  HintMask = 19,
  CntrMask = 20,
  RMoveTo = 21,
  HMoveTo = 22,
  VStemHM = 23,
  RCurveLine = 24,
  RLineCurve = 25,
  VVCurveTo = 26,
  HHCurveTo = 27,
  CallGSubr = 29,
  VHCurveTo = 30,
  HVCurveTo = 31,
  DotSection = Escaped(0),
  HFlex = Escaped(34),
  Flex = Escaped(35),
  HFlex1 = Escaped(36),
  Flex1 = Escaped(37),
};

// Technical Note 5176, appendix H.
enum class DictOperator : uint16_t {
  Version = 0,
  Notice = 1,
  FullName = 2,
  FamilyName = 3,
  Weight = 4,
  FontBBox = 5,
  BlueValues = 6,
  OtherBlues = 7,
  FamilyBlues = 8,
  FamilyOtherBlues = 9,
  StdHW = 10,
  StdVW = 11,
  UniqueID = 13,
  XUID = 14,
  Charset = 15,
  Encoding = 16,
  CharStrings = 17,
  Private = 18,
  Subrs = 19,
  DefaultWidthX = 20,
  NominalWidthX = 21,
  Copyright = Escaped(0),
  IsFixedPitch = Escaped(1),
  ItalicAngle = Escaped(2),
  UnderlinePosition = Escaped(3),
  UnderlineThickness = Escaped(4),
  PaintType = Escaped(5),
  CharstringType = Escaped(6),
  FontMatrix = Escaped(7),
  StrokeWidth = Escaped(8),
  BlueScale = Escaped(9),
  BlueShift = Escaped(10),
  BlueFuzz = Escaped(11),
  StemSnapH = Escaped(12),
  StemSnapV = Escaped(13),
  ForceBold = Escaped(14),
  ForceBoldThreshold = Escaped(15),
  LenIV = Escaped(16),
  LanguageGroup = Escaped(17),
  ExpansionFactor = Escaped(18),
  InitialRandomSeed = Escaped(19),
  SyntheticBase = Escaped(20),
  PostScript = Escaped(21),
  BaseFontName = Escaped(22),
  BaseFontBlend = Escaped(23),
  ROS = Escaped(30),
  CIDFontVersion = Escaped(31),
  CIDFontRevision = Escaped(32),
  CIDFontType = Escaped(33),
  CIDCount = Escaped(34),
  UIDBase = Escaped(35),
  FDArray = Escaped(36),
  FDSelect = Escaped(37),
  FontName = Escaped(38),
};

}  // namespace CFF
