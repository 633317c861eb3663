#pragma once

#include <cstdint>

namespace PDF {

class CFont;

// Bits of the first code-page word: those of the OS/2 table, and two of our own for the standard symbol fonts.
namespace CodePageBit {
constexpr uint32_t kLatin1 = 1u << 0, kCyrillic = 1u << 2, kGreek = 1u << 3, kTurkish = 1u << 4, kHebrew = 1u << 5,
                   kBaltic = 1u << 7, kThai = 1u << 16, kJapanese = 1u << 17, kSimplifiedChinese = 1u << 18,
                   kKoreanWansung = 1u << 19, kTraditionalChinese = 1u << 20, kKoreanJohab = 1u << 21,
                   kSymbolFont = 1u << 22, kDingbatsFont = 1u << 23;
}

// ulCodePageRange1 and ulCodePageRange2.
struct CCodePages {
  bool IsEmpty() const { return range1 == 0 && range2 == 0; }
  bool Contains(CCodePages other) const { return (other.range1 & ~range1) == 0 && (other.range2 & ~range2) == 0; }
  bool operator==(const CCodePages&) const = default;

  uint32_t range1 = 0;
  uint32_t range2 = 0;
};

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
