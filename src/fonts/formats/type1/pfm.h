// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ZEB {
template <typename T>
class IBasicStream;
}

namespace PFM {

// The printer font metrics file that Windows wants beside a Type 1 font (Technical Note 5178), without kerning.
struct CPFM {
  static constexpr int32_t kDefaultWidth = 500;

  CPFM() { m_widths.fill(kDefaultWidth); }

  // Each value is cut to the width that the file has for it.
  bool Write(ZEB::IBasicStream<uint8_t>& output) const;

  int32_t m_version = 256;
  std::string m_notice;
  int32_t m_type = 129;
  int32_t m_pointSize = 10;
  int32_t m_verticalResolution = 300;
  int32_t m_horizontalResolution = 300;
  int32_t m_ascent = -1;
  int32_t m_internalLeading = -1;
  int32_t m_externalLeading = 196;
  int32_t m_italic = 0;
  int32_t m_underline = 0;
  int32_t m_strikeOut = 0;
  int32_t m_weight = 400;
  int32_t m_characterSet = 1;
  int32_t m_pixelWidth = 0;
  int32_t m_pixelHeight = 1000;
  int32_t m_pitchAndFamily = 16;
  int32_t m_averageWidth = kDefaultWidth;
  int32_t m_maxWidth = 1000;
  uint8_t m_firstChar = 32;
  uint8_t m_lastChar = 255;
  int32_t m_defaultChar = 0;
  int32_t m_breakChar = 0;

  // The extended text metrics.
  int32_t m_extendedPointSize = 240;
  int32_t m_orientation = 0;
  int32_t m_masterHeight = 1000;
  int32_t m_minScale = 3;
  int32_t m_maxScale = 1000;
  int32_t m_masterUnits = 1000;
  int32_t m_capHeight = -1;
  int32_t m_xHeight = -1;
  int32_t m_lowerCaseAscent = -1;
  int32_t m_lowerCaseDescent = -1;
  int32_t m_slant = 0;
  int32_t m_superscriptOffset = -500;
  int32_t m_subscriptOffset = 250;
  int32_t m_superscriptSize = 500;
  int32_t m_subscriptSize = 500;
  int32_t m_underlineOffset = 100;
  int32_t m_underlineWidth = 50;
  int32_t m_doubleUpperUnderlineOffset = 50;
  int32_t m_doubleLowerUnderlineOffset = 100;
  int32_t m_doubleUpperUnderlineWidth = 25;
  int32_t m_doubleLowerUnderlineWidth = 25;
  int32_t m_strikeOutOffset = 405;
  int32_t m_strikeOutWidth = 50;

  std::string m_faceName;
  std::string m_driverInfo;  // The PostScript name of the font.
  std::array<int32_t, 256> m_widths;
};

}  // namespace PFM
