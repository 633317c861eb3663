// SPDX-License-Identifier: Apache-2.0
#include "fonts/installed/font_characteristics.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "fonts/formats/truetype/name_table.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_descriptor.h"

namespace PDF {
namespace {

// Works out what a font looks like, either from a PDF font or from the family class of an OS/2
// table. For a PDF font the sources are read in layers: the descriptor, then words in the name,
// then the widths of letters, and last a default width. The order matters, since the name corrects
// what the descriptor gave, and the later steps set a width only while none is known.
constexpr size_t kMaxNameLength = 255;
constexpr double kBoldWeight = 700, kTypicalItalicAngle = -15, kProportionalWidth = 400;

// The first rule with a word in the name applies, if it takes the weight further from normal.
struct CWeightRule {
  double weight;
  std::u16string_view word;
};
// Longer words stand before the words that they contain, because the search is for substrings:
// "semibold" at weight 400 gives 600, but would give 700 if "bold" came first.
constexpr CWeightRule kWeightRules[] = {
    {900, u"black"},      {900, u"heavy"}, {800, u"extrabold"}, {800, u"ultrabold"}, {600, u"semibold"},
    {600, u"demibold"},   {700, u"bold"},  {700, u"fett"},      {500, u"medium"},    {200, u"extralight"},
    {200, u"ultralight"}, {300, u"light"}, {100, u"thin"},
};

// How often a to z and the space occur in a thousand characters of English text.
constexpr int kLetterFrequencies[] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3,  6, 35, 20,
                                      56, 56, 17, 4,  49,  56, 71, 31, 10, 18, 3, 18, 2};
constexpr int kSpaceFrequency = 166;

bool ContainsAny(std::u16string_view name, std::initializer_list<std::u16string_view> words) {
  return std::ranges::any_of(words, [name](std::u16string_view word) { return name.find(word) != name.npos; });
}

double AdjustWeight(double weight, std::u16string_view name) {
  for (const CWeightRule& rule : kWeightRules) {
    // Rules above normal only raise the weight and the others only lower it: "bold" turns 400 into
    // 700 but leaves 900, and "light" turns 400 into 300 but leaves 250.
    const bool goesFurther =
        rule.weight > CFontCharacteristics::kNormalWeight ? weight < rule.weight : weight > rule.weight;
    if (goesFurther && ContainsAny(name, {rule.word})) return rule.weight;
  }
  return weight;
}

void TakeDescriptor(CFontCharacteristics& target, const CFontDescriptor& descriptor) {
  const uint32_t flags = descriptor.GetFlags();
  target.fixedPitch = flags & FontFlag::kFixedPitch;
  target.serif = flags & FontFlag::kSerif;
  target.script = flags & FontFlag::kScript;
  target.italic = flags & FontFlag::kItalic;
  target.italicAngle = descriptor.GetItalicAngle();
  target.weight = descriptor.GetFontWeight();
  // A weight of 0 counts as not given. Left at 0, it would stay there for a name with "light" or
  // with no weight word.
  if (target.weight == 0)
    target.weight = flags & FontFlag::kForceBold ? kBoldWeight : CFontCharacteristics::kNormalWeight;
  target.averageWidth = descriptor.GetAvgWidth();
  target.ascent = descriptor.GetAscent();
  target.descent = descriptor.GetDescent();
  target.capHeight = descriptor.GetCapHeight();
  target.xHeight = descriptor.GetXHeight();
}

void TakeName(CFontCharacteristics& target, std::u16string_view name) {
  target.fixedPitch |= ContainsAny(name, {u"courier", u"console"});
  // Unlike the other flags here, this one can be cleared by the name. The sans words are tested
  // first, so "sansserif" does not pass as serif through the "serif" in it.
  target.serif = !ContainsAny(name, {u"helvetica", u"arial", u"sans"}) &&
                 (target.serif || ContainsAny(name, {u"times", u"book", u"serif"}));
  target.italic |= ContainsAny(name, {u"italic", u"oblique"});
  if (target.italic && target.italicAngle == 0) target.italicAngle = kTypicalItalicAngle;
  target.weight = AdjustWeight(target.weight, name);
  // Must follow the adjustment of the weight, so that a "semibold" name, raised to 600, counts as
  // bold.
  target.bold = target.weight >= CFontCharacteristics::kLightestBold;
}

void TakeLetterWidths(CFontCharacteristics& target, CFont& font, const CEncoding& encoding) {
  double widthSum = 0, frequencySum = 0;
  // A character without a code or width adds to neither sum, so the average covers only those
  // present. With just a at 500 and e at 560, it is (64 * 500 + 100 * 560) / 164, about 537.
  const auto count = [&](char16_t character, int frequency) {
    const uint32_t code = encoding.FindCode(character);
    const double width = code == kNoCode ? 0 : font.GetWidth(static_cast<uint16_t>(code));
    widthSum += frequency * width;
    frequencySum += width != 0 ? frequency : 0;
    return width;
  };

  std::optional<double> firstWidth;
  bool allEqual = true;
  for (char16_t letter = 'a'; letter <= 'z'; ++letter) {
    const double width = count(letter, kLetterFrequencies[letter - 'a']);
    if (width == 0) continue;
    if (!firstWidth) firstWidth = width;
    allEqual &= width == *firstWidth;
  }
  // The space counts towards the average but not towards the test for equal widths.
  count(' ', kSpaceFrequency);
  if (frequencySum != 0) target.averageWidth = widthSum / frequencySum;
  target.fixedPitch |= allEqual;
}

}  // namespace

CCodePages CCodePages::ForOrdering(std::string_view ordering) {
  static constexpr std::pair<std::string_view, uint32_t> kScripts[] = {
      {"Japan1", eCodePage932}, {"Korea1", eCodePage949}, {"CNS1", eCodePage950}, {"GB1", eCodePage936}};
  // Latin 1 is set in any case, so an empty or unlisted ordering gives that alone, and "Japan1"
  // gives the bits of 1252 and 932.
  CCodePages codePages{eCodePage1252};
  for (const auto& [name, bit] : kScripts) {
    if (name == ordering) codePages.range1 |= bit;
  }
  return codePages;
}

std::u16string GetWorkingName(CFont& font) {
  // Taking out the blanks lets "Extra Bold" match the rule for "extrabold" once the name is in
  // lower case.
  return TTF::WithoutBlanks(font.GetUntaggedNameW()).substr(0, kMaxNameLength);
}

void CFontCharacteristics::SetFromFont(CFont* font) {
  if (!font) return;
  const CEncoding* encoding = font->GetEncoding();
  codePages = CCodePages::ForOrdering(encoding ? encoding->GetOrdering() : "");
  // Here 0 means not yet known. It replaces the default of 600, which would keep the letter widths
  // from being used.
  averageWidth = 0;
  if (const CFontDescriptor* descriptor = font->GetFontDescriptor()) {
    TakeDescriptor(*this, *descriptor);
    symbolic = font->IsSymbolicCached();
  }
  TakeName(*this, ZEB::ToLower(GetWorkingName(*font)));
  if (averageWidth == 0 && encoding && !font->IsComposite() && !font->IsSymbolicCached()) {
    TakeLetterWidths(*this, *font, *encoding);
  }
  if (averageWidth == 0) averageWidth = fixedPitch ? kFixedPitchWidth : kProportionalWidth;
}

void CFontCharacteristics::SetFamilyClass(uint16_t familyClass) {
  enum {
    kOldStyle = 1,
    kModern = 3,
    kClarendon = 4,
    kSlab = 5,
    kFreeform = 7,
    kSans = 8,
    kScript = 10,
    kSymbolic = 12
  };
  constexpr int kSubclassMask = 0x07, kModernScript = 2;

  // The high byte is the class and the low byte holds the subclass: 0x0302 gives class 3 and
  // subclass 2, which sets both serif and script.
  const int kind = familyClass >> 8, subclass = familyClass & kSubclassMask;
  oldStyle = kind == kOldStyle;
  const bool plainSerif = oldStyle || kind == kModern || kind == kClarendon || kind == kSlab;
  serif = plainSerif || kind == kFreeform;
  script = kind == kScript || (kind == kModern && subclass == kModernScript);
  symbolic = kind == kSymbolic;
  // Freeform is left out of this test, so such a face is marked serif and unclassified at once.
  // Sans with subclass 1 is classified, with subclass 0 it is not.
  unclassified = subclass == 0 || !(plainSerif || script || symbolic || kind == kSans);
}

}  // namespace PDF
