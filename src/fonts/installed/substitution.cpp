// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "base/trace.h"
#include "fonts/formats/cff/multiple_master.h"
#include "fonts/formats/encodings/glyph_list.h"
#include "fonts/formats/truetype/name_table.h"
#include "fonts/installed/installed_font_collection.h"
#include "fonts/installed/standard_fonts.h"
#include "fonts/pdf/font.h"
#include "streams/buffer_stream.h"
#include "streams/ini_file.h"

// Choosing the face that stands in for a font, or that can show a script.
namespace PDF {
namespace {

constexpr std::string_view kComponent = "GetNearestFont";
// The limit that Rename puts on a name taken from the mapping, in UTF-16 units.
constexpr size_t kMaxNameLength = 255;

// In the order of TStandardFont.
constexpr std::array<std::u16string_view, 2> kStandardFallbacks[kStandardFontCount] = {
    {u"LiberationMono", u"NimbusMonL-Regu"},
    {u"LiberationMono-Bold", u"NimbusMonL-Bold"},
    {u"LiberationMono-BoldItalic", u"NimbusMonL-BoldObli"},
    {u"LiberationMono-Italic", u"NimbusMonL-ReguObli"},
    {u"LiberationSans", u"NimbusSanL-Regu"},
    {u"LiberationSans-Bold", u"NimbusSanL-Bold"},
    {u"LiberationSans-BoldItalic", u"NimbusSanL-BoldItal"},
    {u"LiberationSans-Italic", u"NimbusSanL-ReguItal"},
    {u"OpenSymbol"},
    {u"LiberationSerif-Bold", u"NimbusRomNo9L-Medi"},
    {u"LiberationSerif-BoldItalic", u"NimbusRomNo9L-MediItal"},
    {u"LiberationSerif-Italic", u"NimbusRomNo9L-ReguItal"},
    {u"LiberationSerif", u"NimbusRomNo9L-Regu"},
    {},
};

// Tested together with eCodePage949, so that either Korean code page leads to the same faces.
constexpr uint32_t kCodePageJohab = 1u << 21;

// Faces for one or more code pages, in order of preference. Slots that a row leaves out are empty
// names, which GetFallbackFontName passes over.
struct CScriptFonts {
  uint32_t codePages;
  std::array<std::u16string_view, 6> names;
};
// A row applies as soon as it shares one code page with the request, and several rows may apply;
// they are tried from the top. For code page 1251 alone that means Sylfaen, then
// LucidaSansUnicode, then the two Noto faces.
constexpr CScriptFonts kScriptFonts[] = {
    {eCodePageSymbolFont, {u"Symbol"}},
    {eCodePageZapfDingbats, {u"ZapfDingbats"}},
    {eCodePage932,
     {u"MSMincho", u"MSPMincho", u"MSGothic", u"MSPGothic", u"NotoSansCJKjp-Regular", u"NotoSerifCJKjp-Regular"}},
    {eCodePage949 | kCodePageJohab,
     {u"Batang", u"BatangChe", u"ArialUnicodeMS", u"MalgunGothic", u"NotoSansCJKkr-Regular",
      u"NotoSerifCJKkr-Regular"}},
    {eCodePage936, {u"SimSun", u"NSimSun", u"NotoSansCJKsc-Regular", u"NotoSerifCJKsc-Regular"}},
    {eCodePage950,
     {u"MingLiU", u"PMingLiU", u"ArialUnicodeMS", u"MicrosoftJhengHei", u"NotoSansCJKtc-Regular",
      u"NotoSerifCJKtc-Regular"}},
    {eCodePage874, {u"AngsanaNew", u"AngsanaUPC", u"NotoSansThai-Regular", u"NotoSerifThai-Regular"}},
    {eCodePage1251 | eCodePage1253 | eCodePage1254 | eCodePage1257, {u"Sylfaen"}},
    {eCodePage1251 | eCodePage1253 | eCodePage1255, {u"LucidaSansUnicode"}},
    {eCodePage1251 | eCodePage1253, {u"NotoSans-Regular", u"NotoSerif-Regular"}},
};

// ",BoldItalic" has to come before ",Bold": FindByName stops at the first suffix that it finds,
// and ",Bold" is also found inside ",BoldItalic", which would lose the italic.
constexpr std::pair<std::u16string_view, uint32_t> kStyleSuffixes[] = {
    {u",BoldItalic", Substitution::kSimulateBold | Substitution::kSimulateItalic},
    {u",Bold", Substitution::kSimulateBold},
    {u",Italic", Substitution::kSimulateItalic},
};

// What each difference between a face and the font that it is to replace costs.
namespace Penalty {
// The search for the nearest face starts from this distance, so a face at or above it is never
// chosen.
constexpr double kUnacceptable = 1'000'000;
// Outweighs the fixed differences of style, pitch and slant together: four times 9,000 plus 15,000
// plus 350 makes 51,350.
constexpr double kWrongCharacters = 65'000;
constexpr double kNotFixedPitch = 15'000;
constexpr double kWrongStyle = 9'000;
constexpr double kMinorStyle = 350;
// A difference of 300 in weight thus costs 9,000, as much as one wrong style.
constexpr double kPerWeightUnit = 30;
constexpr double kPerPitchUnit = 50;
// A divisor, unlike the others: ten units of difference in a metric cost one point.
constexpr double kUnitsPerMetricPoint = 10;
}  // namespace Penalty

// 0 when either is unknown.
double Difference(double a, double b) { return a != 0 && b != 0 ? std::abs(a - b) : 0; }

// Replaces the name by the value that the section of the mapping gives for it. The name stays as
// it is when there is no mapping, no such section or no such key.
void Rename(std::u16string& name, const ZEB::CIniFile* mapping, std::u16string_view sectionName) {
  const ZEB::CIniFile::CSection* section = mapping ? mapping->GetSection(sectionName) : nullptr;
  if (const auto value = section ? section->GetValue(name) : std::nullopt) {
    name = TTF::WithoutBlanks(*value).substr(0, kMaxNameLength);
  }
}

// A font whose text is known is better served by a real bold or italic face of another family.
bool NeedsItsOwnGlyphs(CFont& font) {
  // When this is false, FindByName does not fall back to the plain face with a simulated style,
  // and the choice passes to the later steps of GetNearestFont.
  const IToUnicode* toUnicode = font.GetToUnicode();
  return font.IsComposite() || font.IsSymbolicCached() || !toUnicode || !toUnicode->HasMappings();
}

// The width that each glyph of the master font is to have; nothing when it lacks a glyph that is needed.
std::optional<std::vector<double>> GetInstanceWidths(const CFF::CPFB_MM& master, CFont& font,
                                                     std::span<const uint8_t> usedCodes) {
  // The result is indexed by the glyphs of the master, not by codes. Glyphs that the font does not
  // reach keep 0.
  const CEncoding* encoding = font.GetEncoding();
  if (!encoding) return std::nullopt;
  std::vector<double> widths(master.GetGlyphs().size());
  // The counter is wider than a byte because a uint8_t could never exceed UINT8_MAX and the loop
  // would not end. Code 0 is left out.
  for (uint16_t code = 1; code <= UINT8_MAX; ++code) {
    const double width = font.GetWidth(code);
    const std::string_view name = encoding->GetGlyphName(static_cast<uint8_t>(code));
    if (width == 0 || name.empty()) continue;
    // Without a list of used codes each code counts as needed; with one, codes beyond its end
    // count as unused.
    const bool needed = usedCodes.empty() || (code < usedCodes.size() && usedCodes[code]);
    if (const auto glyph = master.FindGlyph(name)) {
      // Two codes may name the same glyph. The width of a used code then wins: if code 65 is used
      // with 600 and code 200 is unused with 500, the glyph gets 600 in either order.
      if (needed || widths[*glyph] == 0) widths[*glyph] = width;
    } else if (needed && name != CGlyphList::kNotdef) {
      // An instance without this glyph would leave a gap in the text, so the master is given up.
      // An unused code or .notdef is no reason for that.
      return std::nullopt;
    }
  }
  return widths;
}

// Builds a face from the multiple master font with the stem, width and slant of the target and the
// glyph widths of the replaced font. Null when a step fails, and GetNearestFont then goes on to
// the installed faces.
std::unique_ptr<CInstalledFont> MakeInstance(const CInstalledFont& masterFont, CFont& font,
                                             const CFontCharacteristics& target, std::span<const uint8_t> usedCodes) {
  CFF::CPFB_MM master;
  const ZEB::CStreamPtr input = masterFont.OpenStream();
  if (!input || !master.Read(*input, PFB::CharStringCheck::Skip)) return nullptr;
  const auto widths = GetInstanceWidths(master, font, usedCodes);
  if (!widths) return nullptr;

  // The stem grows in proportion to the weight: with a standard stem of 80 and a target 1.75 times
  // as heavy as normal, it becomes 140.
  const double stem = master.m_stdVW * target.weight / CFontCharacteristics::kNormalWeight;
  CFF::CCFF instance;
  ZEB::CBufferStream output;
  if (!master.CreateInstance(instance, {stem, target.averageWidth, target.italicAngle}, *widths) ||
      !instance.Write(output)) {
    return nullptr;
  }
  ZEB::TraceDebug(kComponent, "Font %S replaced by multiple master font %S.", font.GetNameW(),
                  instance.GetName(instance.GetFont()));
  // The new face takes over the written bytes, so it depends neither on the master nor on the
  // local stream.
  return std::make_unique<CInstalledFont>(std::move(output.GetBuffer()));
}

}  // namespace

// Tries the closest kind of match first: by name, by the script of a CID-keyed font, by an
// instance of a multiple master font and last by resemblance. `usedCodes` matters just for the
// instance, `canServe` just for the resemblance. The font of the result is null when all of them
// fail.
CNearestFont CInstalledFontCollection::GetNearestFont(CFont& font, GeneratedFonts* generated,
                                                      std::span<const uint8_t> usedCodes, const FaceCheck& canServe) {
  if (const CNearestFont named = FindByName(font); named.font) return named;
  if (const CInstalledFont* face = FindByOrdering(font)) {
    ZEB::TraceDebug(kComponent, "Font %S replaced by CJK font %S.", font.GetNameW(), face->GetName());
    return {face, Substitution::kOtherFont};
  }

  CFontCharacteristics target;
  target.SetFromFont(&font);
  // GetInstanceWidths matches glyphs by name over one-byte codes, which does not suit composite or
  // symbolic fonts. A caller that passes no list for generated fonts gets no instance.
  if (generated && !font.IsComposite() && !font.IsSymbolicCached()) {
    const CInstalledFont* master = FindExactFont(target.serif ? u"SerifMM" : u"SansMM");
    if (auto instance = master ? MakeInstance(*master, font, target, usedCodes) : nullptr) {
      // The list of the caller owns the new face and the result merely points to it, so the list
      // must outlive the use of the result.
      return {generated->emplace_back(std::move(instance)).get(), Substitution::kMultipleMaster};
    }
  }
  if (const CInstalledFont* face = FindNearestByCharacteristics(target, canServe)) {
    ZEB::TraceDebug(kComponent, "Font %S replaced by nearest font %S.", font.GetNameW(), face->GetName());
    return {face, Substitution::kOtherFont};
  }
  ZEB::TraceError(kComponent, "No substition found for font %S.", font.GetNameW());
  return {};
}

// For Courier-Bold with an empty mapping the order is "CourierNew,Bold", then "CourierNew" with
// simulated bold if the font needs its own glyphs, then "LiberationMono-Bold" and
// "NimbusMonL-Bold".
CNearestFont CInstalledFontCollection::FindByName(CFont& font) {
  const auto find = [&](std::u16string_view name) {
    const CInstalledFont* face = FindExactFont(name);
    if (face) ZEB::TraceDebug(kComponent, "Font %S replaced by installed font %S.", font.GetNameW(), name);
    return face;
  };

  std::u16string name = GetWorkingName(font);
  // Done before the standard fonts are looked up, so that the mapping can turn a name into a
  // standard one or away from it.
  Rename(name, m_sources.mapping, u"Replace");
  const CStandardFont* standard = FindStandardFont(name);
  if (standard) {
    // The new name also serves the steps below when this face is not installed: "Helvetica-Bold"
    // goes on as "Arial,Bold" to the "Fonts" section and to the suffixes.
    name = standard->windowsSubstitute;
    if (const CInstalledFont* face = find(name)) return {face};
  }
  Rename(name, m_sources.mapping, u"Fonts");
  if (const CInstalledFont* face = find(name)) return {face};

  for (const auto& [suffix, simulation] : kStyleSuffixes) {
    const size_t position = name.find(suffix);
    if (position == name.npos) continue;
    const CInstalledFont* face = NeedsItsOwnGlyphs(font) ? find(name.substr(0, position)) : nullptr;
    if (face) return {face, Substitution::kOtherFont | simulation};
    // One suffix is enough. Going on would try the same base name again, with less of its style.
    break;
  }

  if (!standard) return {};
  for (const std::u16string_view fallback : kStandardFallbacks[standard->index]) {
    if (const CInstalledFont* face = find(fallback)) return {face};
  }
  return {};
}

const CInstalledFont* CInstalledFontCollection::FindByOrdering(CFont& font) {
  const std::string_view ordering = font.GetEncoding() ? font.GetEncoding()->GetOrdering() : "";
  // The Identity ordering says nothing about the script, so there is nothing to choose a face by.
  if (ordering.empty() || ordering == kIdentityOrdering) return nullptr;
  return GetFallbackFontName(CCodePages::ForOrdering(ordering));
}

const CInstalledFont* CInstalledFontCollection::GetFallbackFontName(CCodePages codePages) {
  // Held to the end, as both the lookups by name and the walk through m_fonts below depend on it.
  const auto lock = LockForLookup();
  for (const CScriptFonts& script : kScriptFonts) {
    if ((script.codePages & codePages.range1) == 0) continue;
    for (const std::u16string_view name : script.names) {
      if (const CInstalledFont* face = name.empty() ? nullptr : LookupName(name)) return face;
    }
  }
  // Taken whatever code pages were asked for, whereas Arial has to cover them all.
  if (const CInstalledFont* face = LookupName(u"ArialUnicodeMS")) return face;
  if (const CInstalledFont* face = LookupName(u"Arial"); face && face->codePages.Contains(codePages)) return face;
  // With no code page to look for, there is no ground for preferring one face of the list to
  // another.
  if (codePages.IsEmpty()) return nullptr;
  const auto face = std::ranges::find_if(m_fonts, [=](const auto& font) { return font.codePages.Contains(codePages); });
  return face == m_fonts.end() ? nullptr : &*face;
}

// Unlike FindByName, uses neither the mapping nor simulated styles. If "Arial,Bold" is not
// installed, it is recognised as Helvetica-Bold, and "LiberationSans-Bold" and "NimbusSanL-Bold"
// follow.
const CInstalledFont* CInstalledFontCollection::FindFont(std::u16string_view name) {
  if (const CInstalledFont* face = FindExactFont(name)) return face;
  const CStandardFont* standard = FindStandardFont(name);
  return standard ? FindFallbackFont(standard->index) : nullptr;
}

const CInstalledFont* CInstalledFontCollection::FindFallbackFont(TStandardFont standardFont) {
  if (const CInstalledFont* face = FindExactFont(GetStandardFont(standardFont).windowsSubstitute)) return face;
  for (const std::u16string_view name : kStandardFallbacks[standardFont]) {
    if (const CInstalledFont* face = FindExactFont(name)) return face;
  }
  return nullptr;
}

// Measures the faces under the guard and, if there is a check, runs it afterwards in order of
// distance. Without a check the nearest face is the answer. Null when no face is below
// Penalty::kUnacceptable.
const CInstalledFont* CInstalledFontCollection::FindNearestByCharacteristics(const CFontCharacteristics& target,
                                                                             const FaceCheck& canServe) {
  std::vector<std::pair<double, const CInstalledFont*>> ranked;
  {
    const auto lock = LockForLookup();
    const CInstalledFont* nearest = nullptr;
    double shortest = Penalty::kUnacceptable;
    for (const CInstalledFont& face : m_fonts) {
      // Of two faces at the same distance the earlier one stays, unless the later one took over its name: a font
      // installed again in a later folder, in a newer version say, then stands in for fonts as it does for its name.
      const double distance = GetDistance(face, target);
      if (canServe && distance < Penalty::kUnacceptable) ranked.emplace_back(distance, &face);
      if (distance < shortest || (distance == shortest && nearest && TookOverName(face, *nearest))) {
        shortest = distance;
        nearest = &face;
      }
    }
    // From here on `ranked` is not empty: the nearest face was below the limit, so it was added as
    // well.
    if (!canServe || !nearest) return nearest;
    // The nearest comes first; the others follow by distance, in list order where they are as near.
    std::ranges::stable_sort(ranked, [nearest](const auto& a, const auto& b) {
      // With distances A 500, B 500 and C 700, where B took over the name of A, the order is B, A,
      // C. Sorting by distance alone would put A first.
      return a.second == nearest ? b.second != nearest : b.second != nearest && a.first < b.first;
    });
  }
  // Faces live as long as the collection, and the check may open their files: it runs without the guard. A face that
  // cannot show the text, since another font installed came nearer or its file has gone, gives way to one that can.
  const auto serving = std::ranges::find_if(ranked, [&canServe](const auto& entry) { return canServe(*entry.second); });
  // When no face passes the check, the nearest one, which the sort put in front, still serves.
  return serving != ranked.end() ? serving->second : ranked.front().second;
}

// True when a lookup of the earlier face's name now leads to the later one. Faces without a name
// are left out, since they have none to take over. Called with the guard already held.
bool CInstalledFontCollection::TookOverName(const CInstalledFont& later, const CInstalledFont& earlier) const {
  return !earlier.GetName().empty() && LookupName(earlier.GetName()) == &later;
}

// Adds up the penalties; 0 is a perfect match. A face that differs just by a weight of 400 against
// 700 and an average width of 500 against 520 is at 9,000 + 2 = 9,002.
double CInstalledFontCollection::GetDistance(const CFontCharacteristics& face, const CFontCharacteristics& target) {
  double distance = face.symbolic || !face.codePages.Contains(target.codePages) ? Penalty::kWrongCharacters : 0;
  // The first two count against a face whatever the target is like; the other two only where face
  // and target disagree.
  for (const bool differs :
       {face.unclassified, face.oldStyle, face.serif != target.serif, face.script != target.script}) {
    if (differs) distance += Penalty::kWrongStyle;
  }
  // Proportional letters break text meant for a fixed pitch, so that costs far more than the
  // reverse.
  if (face.fixedPitch != target.fixedPitch)
    distance += target.fixedPitch ? Penalty::kNotFixedPitch : Penalty::kMinorStyle;
  if (face.italic != target.italic) distance += Penalty::kMinorStyle;
  if (face.italic && target.italic) distance += std::abs(face.italicAngle - target.italicAngle);
  // A weight of 0 means unknown and costs nothing.
  if (face.weight != 0) distance += Penalty::kPerWeightUnit * std::abs(face.weight - target.weight);

  const double widthDifference = Difference(face.averageWidth, target.averageWidth);
  // Between two fixed-pitch fonts each unit of width shifts the whole line: 600 against 550 costs
  // 2,500 there, but 5 otherwise.
  distance += face.fixedPitch && target.fixedPitch ? widthDifference * Penalty::kPerPitchUnit
                                                   : widthDifference / Penalty::kUnitsPerMetricPoint;
  for (const auto metric : {&CFontCharacteristics::ascent, &CFontCharacteristics::descent,
                            &CFontCharacteristics::xHeight, &CFontCharacteristics::capHeight}) {
    distance += Difference(face.*metric, target.*metric) / Penalty::kUnitsPerMetricPoint;
  }
  return distance;
}

}  // namespace PDF
