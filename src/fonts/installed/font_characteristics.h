// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fonts/formats/encodings/code_pages.h"

namespace PDF {

class CFont;

// ulCodePageRange1 (TCodePageBit) and ulCodePageRange2.
struct CCodePages {
  // Latin 1, and the script of a character collection such as "Japan1".
  static CCodePages ForOrdering(std::string_view ordering);

  bool IsEmpty() const { return range1 == 0 && range2 == 0; }
  bool Contains(CCodePages other) const { return (other.range1 & ~range1) == 0 && (other.range2 & ~range2) == 0; }
  bool operator==(const CCodePages&) const = default;

  uint32_t range1 = 0;
  uint32_t range2 = 0;
};

// The name under which a font is looked for: without subset tag and without blanks.
std::u16string GetWorkingName(CFont& font);

// What a face looks like, as far as choosing a substitute needs to know. Lengths are in thousandths of the em.
struct CFontCharacteristics {
  static constexpr double kNormalWeight = 400, kLightestBold = 600, kFixedPitchWidth = 600;

  // Describes the face that a PDF font asks for, from its descriptor, its name and its widths.
  void SetFromFont(CFont* font);
  // From the sFamilyClass field of an OS/2 table.
  void SetFamilyClass(uint16_t familyClass);

  bool operator==(const CFontCharacteristics&) const = default;

  CCodePages codePages;
  double ascent = 0;
  double descent = 0;
  double xHeight = 0;
  double capHeight = 0;
  double averageWidth = kFixedPitchWidth;
  double weight = kNormalWeight;
  double italicAngle = 0;
  bool bold = false;
  bool italic = false;
  bool fixedPitch = false;
  bool serif = false;
  bool script = false;
  bool symbolic = false;
  bool oldStyle = false;
  bool unclassified = false;
};

}  // namespace PDF
