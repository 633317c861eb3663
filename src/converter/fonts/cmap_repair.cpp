// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/cmap_repair.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/format.h"
#include "converter/fonts/font_converter.h"
#include "converter/fonts/font_facts.h"
#include "converter/fonts/font_records.h"
#include "fonts/formats/encodings/encoding_tables.h"
#include "fonts/formats/encodings/glyph_list.h"
#include "fonts/formats/encodings/simple_encoding.h"
#include "fonts/formats/truetype/mac_glyph_names.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_descriptor.h"
#include "fonts/programs/truetype_program.h"

namespace PDF {
namespace {

using TTF::CCMapSubtable;

constexpr std::string_view kCurrencyName = "currency";

// Each function that adds or changes a subtable tells whether it did.
class CCMapRepair {
 public:
  CCMapRepair(CFont& font, CFontProgramTrueType& program) : m_font(font), m_program(program), m_ttf(program.GetTTF()) {}

  bool RepairSymbolic() {
    // Readers read the subtables that the program has, where the repair below may add a symbol subtable beside a
    // Macintosh one, or relabel a Unicode one.
    m_hadSymbolSubtable = Has(TTF::kWindowsSymbol);
    const auto unicode = std::ranges::find_if(m_ttf.cmap.subtables, [](const CCMapSubtable& subtable) {
      return subtable.IsUsable() && subtable.HasUnicodeKeys();
    });
    if (!m_hadSymbolSubtable && unicode != m_ttf.cmap.subtables.end()) m_subtableOfCharacters = *unicode;
    const bool repaired = RepairSymbolicSubtables();
    return KeyGlyphsOfNamesByCode() || repaired;
  }

  bool RepairSymbolicSubtables() {
    if (ConvertGroupSubtableToSymbol() || KeyGlyphsOfPostNames()) return true;
    if (m_ttf.cmap.subtables.size() == 1) return RelabelLoneSubtable();
    if (m_ttf.cmap.subtables.empty()) return false;
    m_font.SetFontFlag(FontFlagDuplicateCMap);
    if (Has(TTF::kWindowsSymbol)) return false;
    const int preferred = FindCopyableSymbolicSubtable();
    if (preferred == CFontProgramTrueType::kNoCMap) return false;
    if (m_ttf.cmap.subtables[preferred].Is(TTF::kMacRoman) && CompleteMacintoshCodesFromUnicode(preferred)) return true;
    return m_ttf.CopyCMapSubtable(preferred, TTF::kWindowsSymbol);
  }

  // Readers draw a code that the Macintosh subtable lacks by the glyph that the (3,1) subtable gives the code as its
  // key, where ISO 32000-1, 9.6.6.4 leaves such a code to them. The symbol subtable that the output gets keeps every
  // code of the Macintosh one and takes those codes from the (3,1) subtable, so that they are not lost.
  bool CompleteMacintoshCodesFromUnicode(int macintosh) {
    const int unicode = m_program.FindCMap(TTF::kWindowsUnicode);
    if (unicode == CFontProgramTrueType::kNoCMap) return false;
    const CCMapSubtable& kept = m_ttf.cmap.subtables[macintosh];
    const CCMapSubtable& other = m_ttf.cmap.subtables[unicode];
    CCodeRangeMap glyphs;
    std::vector<bool> mapped(kSimpleCodeCount);
    kept.ForEachCode([&](uint16_t code, uint16_t glyph) {
      if (glyph == 0) return;
      glyphs.Append(code, code, glyph);
      if (code < kSimpleCodeCount) mapped[code] = true;
    });
    bool completed = false;
    for (uint16_t code = 0; code < kSimpleCodeCount; ++code) {
      const std::optional<uint16_t> glyph = mapped[code] ? std::nullopt : other.Lookup(code);
      if (!glyph || !IsOwnGlyph(*glyph)) continue;
      glyphs.Append(code, code, *glyph);
      completed = true;
    }
    if (!completed) return false;
    CCMapSubtable segments(TTF::kWindowsSymbol);
    if (!CFontProgramTrueType::BuildCMapFormat4(glyphs, segments)) return false;
    m_ttf.AddCMapSubtable(TTF::kWindowsSymbol) = std::move(segments);
    // The widths were checked against the glyphs that the Macintosh subtable gave.
    m_font.SetFontFlag(FontFlagWidthMismatch);
    return true;
  }

  // Readers find the glyph of a used code that the symbol or Macintosh subtable does not lead to by the name that the
  // post table gives the code's name in Differences or in the encoding that it names. The font loses its Encoding in
  // the output (ISO 19005-2, 6.2.11.6), and then only the code leads to a glyph (ISO 32000-1, 9.6.6.4), so the symbol
  // subtable is written anew with the glyphs of the codes as readers find them.
  bool KeyGlyphsOfNamesByCode() {
    const int symbol = m_program.FindCMap(TTF::kWindowsSymbol);
    const CObjectPtr encoding = m_font["Encoding"];
    // An encoding that names StandardEncoding counts for none, as ISO 32000-1 gives it to no TrueType font, but readers
    // of a program with a Macintosh subtable take its names for the codes that nothing else names, as they take them
    // for a font without Encoding that is not flagged symbolic. A symbol subtable selects by the code alone (9.6.6.4),
    // and readers draw .notdef for a code that it leaves out, whatever StandardEncoding names it, unless a Macintosh
    // subtable beside it has the code.
    const bool isFlaggedSymbolic = CFontDescriptor::GetFlags(m_font.GetFontDescriptor()) & FontFlag::kSymbolic;
    const bool namesStandardCodes = Has(TTF::kMacRoman) && (encoding.EqualsName("StandardEncoding") ||
                                                            encoding["BaseEncoding"].EqualsName("StandardEncoding") ||
                                                            (encoding.IsNull() && !isFlaggedSymbolic));
    // An encoding of simple fonts names the codes, whether the Encoding is its name or the BaseEncoding of a
    // dictionary that adds no Differences.
    const bool namesCodes = !CEncoding::IsReadAsNone(encoding) || namesStandardCodes;
    if (!namesCodes || (symbol == CFontProgramTrueType::kNoCMap && !Has(TTF::kMacRoman))) return false;
    const GlyphNames fontNames = m_font.GetEncoding()->GetGlyphNames();
    std::vector<std::string_view> names(fontNames.begin(), fontNames.end());
    // Beside a symbol subtable, a code keeps its name in StandardEncoding only where the Macintosh subtable has it.
    const CCMapSubtable* besideSymbol = m_hadSymbolSubtable ? m_ttf.cmap.Find(TTF::kMacRoman) : nullptr;
    for (size_t code = 0; namesStandardCodes && code < names.size(); ++code) {
      if (!names[code].empty()) continue;
      if (besideSymbol && !IsOwnGlyph(besideSymbol->Lookup(static_cast<uint16_t>(code)).value_or(0))) continue;
      names[code] = GetPredefinedGlyphName(TPredefinedEncoding::Standard, static_cast<uint8_t>(code));
    }
    m_program.DropCaches();
    const std::vector<uint16_t> byCode = m_program.GetCodeToGIDMapByNames(names.size(), CodeLookup::ByCode, {});
    std::vector<uint16_t> byName = m_program.GetCodeToGIDMapByNames(names.size(), CodeLookup::ByCode, names);
    if (byCode.size() != names.size() || byName.size() != names.size()) return false;
    if (m_subtableOfCharacters) FindGlyphsOfDifferencesByCharacter(*m_subtableOfCharacters, byName);
    const std::span<const uint8_t> used = m_font.GetUsedFlags();
    bool findsOtherGlyph = false;
    for (size_t code = 0; code < std::min(used.size(), names.size()); ++code) {
      findsOtherGlyph |= used[code] && IsOwnGlyph(byName[code]) && byName[code] != byCode[code];
    }
    if (!findsOtherGlyph) return false;
    // The widths were checked against the glyphs that the codes find by themselves.
    m_font.SetFontFlag(FontFlagWidthMismatch);

    CCodeRangeMap glyphs;
    for (size_t code = 0; code < names.size(); ++code) {
      const uint16_t glyph = IsOwnGlyph(byName[code]) ? byName[code] : byCode[code];
      if (IsOwnGlyph(glyph)) glyphs.Append(TTF::ToSymbolCode(code), TTF::ToSymbolCode(code), glyph);
    }
    if (symbol == CFontProgramTrueType::kNoCMap) return ReplaceBySymbolSubtable(glyphs);
    CCMapSubtable segments(TTF::kWindowsSymbol);
    if (!CFontProgramTrueType::BuildCMapFormat4(glyphs, segments)) return false;
    m_ttf.cmap.subtables[symbol] = std::move(segments);
    return true;
  }

  // Whether a used code finds its glyph only through a symbol subtable, the only one that a nonsymbolic font would
  // read, while the name of the code has no Unicode value or shares it with a code of another glyph: then no Unicode
  // subtable built from the names leads every code to the glyph that readers show for it.
  bool NeedsCodesOfSymbolSubtable() {
    if (Has(TTF::kWindowsUnicode) || Has(TTF::kMacRoman)) return false;
    const int preferred = m_program.ConvertCMap(false);
    if (preferred == CFontProgramTrueType::kNoCMap || !m_ttf.cmap.subtables[preferred].Is(TTF::kWindowsSymbol)) {
      return false;
    }
    const GlyphNames names = m_font.GetEncoding()->GetGlyphNames();
    const std::vector<uint16_t> byCode = m_program.GetCodeToGIDMapByNames(names.size(), CodeLookup::ByCode, names);
    const std::span<const uint8_t> used = m_font.GetUsedFlags();
    std::unordered_map<char16_t, uint16_t> glyphOfUnicode;
    for (size_t code = 0; code < std::min(byCode.size(), used.size()); ++code) {
      const uint16_t glyph = byCode[code];
      if (!used[code] || !IsOwnGlyph(glyph)) continue;
      const char16_t unicode = CGlyphList::GetUnicode(names[code]);
      if (unicode == 0) return true;
      const auto [known, isNew] = glyphOfUnicode.emplace(unicode, glyph);
      if (!isNew && known->second != glyph) return true;
    }
    return false;
  }

  bool FindsUsedGlyphsByCode() {
    const std::vector<uint16_t> byCode = m_program.GetCodeToGIDMapByNames(kSimpleCodeCount, CodeLookup::ByCode, {});
    const std::span<const uint8_t> used = m_font.GetUsedFlags();
    for (size_t code = 0; code < used.size(); ++code) {
      if (used[code] && (code >= byCode.size() || !IsOwnGlyph(byCode[code]))) return false;
    }
    return true;
  }

  bool RepairNonSymbolic() {
    const bool adopted = !Has(TTF::kWindowsUnicode) && AdoptUnicodePlatformSubtable();
    if (Has(TTF::kWindowsUnicode)) {
      const bool widened = WidenUnicodeSubtable();
      return CompleteUnicodeSubtableFromNames() || widened || adopted;
    }
    if (!Has(TTF::kMacRoman) && ConvertGroupSubtable()) return true;
    const bool needsUnicode = NeedsUnicodeSubtable();
    if (!needsUnicode && Has(TTF::kMacRoman))
      return UsesNamesOutsideMacRomanEncoding() && AddUnicodeSubtable(MapShownGlyphs());

    const int preferred = m_program.ConvertCMap(false);
    // A subtable that cannot be written maps no code for readers either (variation sequences map none), so the font
    // finds its glyphs by their names as it does without any.
    if (preferred == CFontProgramTrueType::kNoCMap || !m_ttf.cmap.subtables[preferred].IsWritable()) {
      return AddUnicodeSubtable(MapPostNames());
    }
    const CCMapSubtable& source = m_ttf.cmap.subtables[preferred];
    if (source.Is(TTF::kMacRoman)) {
      return AddUnicodeSubtable(MapMacintoshCodes(source)) || AddUnicodeSubtable(MapEncoding());
    }
    // The keys of a symbol subtable are no Unicode values: a copy would lead nowhere.
    if (source.Is(TTF::kWindowsSymbol)) return AddUnicodeSubtable(MapEncoding());
    // A (3,1) subtable of format 0 is read by the codes of WinAnsiEncoding, and validators refuse it: the characters of
    // one of the Unicode platform go into one of format 4.
    if (source.format == CCMapSubtable::kFormatBytes) return AddUnicodeSubtable(OwnGlyphsOf(source));
    return m_ttf.CopyCMapSubtable(preferred, TTF::kWindowsUnicode);
  }

 private:
  bool NeedsUnicodeSubtable() const {
    return m_font["Encoding"]["Differences"].IsArray() || m_font.HasFontFlag(FontFlagEncodingDefect);
  }
  bool Has(TTF::CEncodingID id) const { return m_program.FindCMap(id) != CFontProgramTrueType::kNoCMap; }
  // Also a subtable of a format that maps no code here.
  bool HasAny(TTF::CEncodingID id) const { return m_ttf.cmap.Find(id) != nullptr; }
  bool IsOwnGlyph(int glyph) const { return glyph != 0 && glyph < m_program.GetNumGlyphs(); }

  // A subtable that cannot be copied maps no code for readers either (variation sequences map none), so they pass
  // over it to the subtable that a nonsymbolic font selects.
  int FindCopyableSymbolicSubtable() {
    const int preferred = m_program.ConvertCMap(true);
    if (preferred == CFontProgramTrueType::kNoCMap || m_ttf.cmap.subtables[preferred].IsUsable()) return preferred;
    return m_program.ConvertCMap(false);
  }

  // Without a subtable that maps any code, readers find the glyph of a code of a symbolic font by the name that the
  // encoding gives the code in the post table (ISO 32000-1, 9.6.6.4 leaves such a code to them). Those glyphs become a
  // symbol subtable, through which the output's codes reach them, and the subtables that cannot be written go. A (3,0)
  // or (1,0) subtable, whatever its format, is where the clause has the codes looked up, and readers differ on what
  // they draw where it maps nothing.
  bool KeyGlyphsOfPostNames() {
    if (std::ranges::any_of(m_ttf.cmap.subtables, &CCMapSubtable::IsUsable) || HasAny(TTF::kWindowsSymbol) ||
        HasAny(TTF::kMacRoman)) {
      return false;
    }
    if (!m_ttf.post.HasHeader() || m_ttf.post.version == TTF::CPost::kVersion3) return false;
    const std::unordered_map<std::string_view, uint16_t> glyphOfName = GlyphsOfPostNames();
    // A code that the encoding names nothing has its name in WinAnsiEncoding, as readers take it for such a font.
    const GlyphNames names = m_font.GetEncoding()->GetGlyphNames();
    CCodeRangeMap glyphs;
    for (size_t code = 0; code < kSimpleCodeCount; ++code) {
      std::string_view name = code < names.size() ? names[code] : std::string_view();
      if (name.empty()) name = GetPredefinedGlyphName(TPredefinedEncoding::WinAnsi, static_cast<uint8_t>(code));
      const auto found = name.empty() ? glyphOfName.end() : glyphOfName.find(name);
      if (found != glyphOfName.end()) glyphs.Append(TTF::ToSymbolCode(code), TTF::ToSymbolCode(code), found->second);
    }
    return ReplaceBySymbolSubtable(glyphs);
  }

  // The first glyph of each name of the post table.
  std::unordered_map<std::string_view, uint16_t> GlyphsOfPostNames() const {
    std::unordered_map<std::string_view, uint16_t> glyphOfName;
    if (!m_ttf.post.HasHeader() || m_ttf.post.version == TTF::CPost::kVersion3) return glyphOfName;
    for (int glyph = m_program.GetNumGlyphs() - 1; glyph > 0; --glyph) {
      const std::string_view name = m_ttf.post.GetGlyphName(glyph);
      if (!name.empty()) glyphOfName.insert_or_assign(name, static_cast<uint16_t>(glyph));
    }
    return glyphOfName;
  }

  // A symbolic font reaches its glyphs through a (3,0) or a (1,0) subtable only (ISO 32000-1, 9.6.6.4). The codes of
  // a symbolic font look up a subtable of any other IDs as they would a (3,0) one.
  bool RelabelLoneSubtable() {
    CCMapSubtable& lone = m_ttf.cmap.subtables.front();
    if (lone.Is(TTF::kWindowsSymbol) || lone.Is(TTF::kMacRoman) || !lone.IsUsable()) return false;
    lone.Relabel(TTF::kWindowsSymbol);
    return true;
  }

  // Readers find the glyph of a name of the Differences through its character in the Unicode subtable, also where
  // another name tells none ("g3") and the font is read by its codes: a code named "afii10049" draws the glyph of
  // U+042F there, not the glyph that the codes find. Poppler looks the character up; MuPDF looks for the name, or the
  // "uni" name of the character, in the post table: both draw that glyph where the post table so names it.
  void FindGlyphsOfDifferencesByCharacter(const CCMapSubtable& unicode, std::vector<uint16_t>& glyphs) const {
    int64_t code = 0;
    for (const CObjectPtr& element : m_font["Encoding"]["Differences"].Elements()) {
      if (element.IsInteger()) {
        code = element.GetIntegerValue();
        continue;
      }
      if (!element.IsName()) continue;
      const std::string_view name = element.GetName();
      const char16_t character = CGlyphList::GetUnicodeOrUniValue(name);
      const uint16_t glyph = character == 0 ? 0 : unicode.Lookup(character).value_or(0);
      const std::string_view postName = IsOwnGlyph(glyph) ? m_ttf.post.GetGlyphName(glyph) : std::string_view();
      const bool postNamesIt =
          !postName.empty() && (postName == name || postName == ZEB::FormatA("uni%04X", character));
      if (code >= 0 && std::cmp_less(code, glyphs.size()) && postNamesIt) glyphs[code] = glyph;
      ++code;
    }
  }

  // The codes of a symbolic font whose only subtables have format 12 are looked up there as keys. The glyphs that they
  // find become a (3,0) subtable of format 4, and the subtables that cannot be written go.
  bool ConvertGroupSubtableToSymbol() {
    const std::vector<uint16_t> byCode = m_program.MapCodesThroughGroups(kSimpleCodeCount);
    CCodeRangeMap glyphs;
    for (size_t code = 0; code < byCode.size(); ++code) {
      if (IsOwnGlyph(byCode[code])) glyphs.Append(TTF::ToSymbolCode(code), TTF::ToSymbolCode(code), byCode[code]);
    }
    return ReplaceBySymbolSubtable(glyphs);
  }

  // The glyphs of the codes become the symbol subtable, and the subtables that cannot be written go.
  bool ReplaceBySymbolSubtable(CCodeRangeMap& glyphs) {
    CCMapSubtable segments(TTF::kWindowsSymbol);
    if (glyphs.empty() || !CFontProgramTrueType::BuildCMapFormat4(glyphs, segments)) return false;
    std::erase_if(m_ttf.cmap.subtables, [](const CCMapSubtable& subtable) { return !subtable.IsWritable(); });
    m_ttf.AddCMapSubtable(TTF::kWindowsSymbol) = std::move(segments);
    return true;
  }

  // Readers find the names of a font flagged symbolic through a subtable of the Unicode platform where the program has
  // no (3,1) one, before any (1,0) one, as they find them through a (3,1) one (ISO 32000-1, 9.6.6.4). Read as
  // nonsymbolic, the output's names would find their glyphs through the (1,0) subtable: what the Unicode subtable maps
  // becomes a (3,1) subtable. Readers disagree on a font flagged nonsymbolic, and on one with a (3,0) subtable, which
  // stay as they are.
  bool AdoptUnicodePlatformSubtable() {
    if (!(CFontDescriptor::GetFlags(m_font.GetFontDescriptor()) & FontFlag::kSymbolic) || Has(TTF::kWindowsSymbol)) {
      return false;
    }
    // A (3,1) subtable of groups serves them as well, beside a (1,0) one too.
    if (HasAny(TTF::kWindowsUnicode)) return ConvertGroupSubtable();
    const int index = m_program.FindUnicodePlatformCMap();
    if (index == CFontProgramTrueType::kNoCMap) return false;
    // Where readers disagree, a font that needs no Unicode subtable of its own stays as it is, which each reads as
    // before.
    if (!NeedsUnicodeSubtable() && Has(TTF::kMacRoman) && !ReadersAgreeOnNamesThrough(m_ttf.cmap.subtables[index])) {
      return false;
    }
    // The widths were checked against the glyphs that the names found through the (1,0) subtable.
    if (Has(TTF::kMacRoman)) m_font.SetFontFlag(FontFlagWidthMismatch);
    return AddUnicodeSubtable(OwnGlyphsOf(m_ttf.cmap.subtables[index]));
  }

  // Poppler finds the names of such a font through the Unicode subtable; MuPDF finds them in the post table, else it
  // looks the codes up in the (1,0) subtable.
  bool ReadersAgreeOnNamesThrough(const CCMapSubtable& unicode) const {
    const std::unordered_map<std::string_view, uint16_t> glyphOfPostName = GlyphsOfPostNames();
    const int macintosh = m_program.FindCMap(TTF::kMacRoman);
    const GlyphNames names = m_font.GetEncoding()->GetGlyphNames();
    const std::span<const uint8_t> used = m_font.GetUsedFlags();
    for (size_t code = 0; code < std::min(used.size(), names.size()); ++code) {
      if (!used[code] || names[code].empty()) continue;
      const uint16_t found = GlyphOf(unicode, CGlyphList::GetUnicode(names[code]));
      uint16_t other = found;
      if (const auto named = glyphOfPostName.find(names[code]); named != glyphOfPostName.end()) {
        other = named->second;
      } else if (macintosh != CFontProgramTrueType::kNoCMap) {
        other = GlyphOf(m_ttf.cmap.subtables[macintosh], static_cast<uint16_t>(code));
      }
      if (IsOwnGlyph(found) ? found != other : IsOwnGlyph(other)) return false;
    }
    return true;
  }

  // 0 where the subtable maps no glyph to the code.
  static uint16_t GlyphOf(const CCMapSubtable& subtable, uint16_t code) {
    if (subtable.IsUsable()) return subtable.Lookup(code).value_or(0);
    const uint32_t glyph = subtable.groups.Lookup(code);
    return glyph > UINT16_MAX ? 0 : static_cast<uint16_t>(glyph);
  }

  // In format 0, its keys are the codes of WinAnsiEncoding.
  bool WidenUnicodeSubtable() {
    CCMapSubtable& subtable = m_ttf.cmap.subtables[m_program.FindCMap(TTF::kWindowsUnicode)];
    if (subtable.format != CCMapSubtable::kFormatBytes) return false;
    CCodeRangeMap glyphs = MapCodes(subtable, [](uint32_t code) {
      return GetPredefinedGlyphName(TPredefinedEncoding::WinAnsi, static_cast<uint8_t>(code));
    });
    return CFontProgramTrueType::ConvertCMapFormat(glyphs, subtable, CCMapSubtable::kFormatSegments);
  }

  // Validators look a name up in a (1,0) subtable by its code in MacRomanEncoding (ISO 32000-1, 9.6.6.4 and D.2), which
  // lacks names of WinAnsiEncoding such as "Euro" or "onehalf": without a (3,1) subtable a used code of such a name
  // leads them to no glyph, where readers draw the one that the font finds for it.
  bool UsesNamesOutsideMacRomanEncoding() {
    const GlyphNames names = m_font.GetEncoding()->GetGlyphNames();
    const std::span<const uint8_t> used = m_font.GetUsedFlags();
    for (size_t code = 0; code < std::min(used.size(), names.size()); ++code) {
      if (used[code] && !names[code].empty() && names[code] != CGlyphList::kNotdef &&
          CMacRomanEncoding::Shared().GetCodeByName(names[code]) == kNoCode) {
        return true;
      }
    }
    return false;
  }

  // A used code whose name has a Unicode value that the (3,1) subtable lacks is drawn by the glyph of that name in the
  // post table, or through another subtable, which validators do not look for (ISO 32000-1, 9.6.6.4 leaves such a
  // code to the reader): the (3,1) subtable takes the value with the glyph that the code shows. What it maps stays.
  bool CompleteUnicodeSubtableFromNames() {
    CCMapSubtable& subtable = m_ttf.cmap.subtables[m_program.FindCMap(TTF::kWindowsUnicode)];
    if (!subtable.IsUsable()) return false;
    const GlyphNames names = m_font.GetEncoding()->GetGlyphNames();
    m_program.DropCaches();
    const std::vector<uint16_t> byName = m_program.GetCodeToGIDMapByNames(names.size(), CodeLookup::ByName, names);
    const std::span<const uint8_t> used = m_font.GetUsedFlags();
    CCodeRangeMap glyphs;
    subtable.ForEachCode([&](uint16_t code, uint16_t glyph) {
      if (glyph != 0) glyphs.Append(code, code, glyph);
    });
    bool completed = false;
    for (size_t code = 0; code < std::min({used.size(), names.size(), byName.size()}); ++code) {
      const char16_t unicode = used[code] && IsOwnGlyph(byName[code]) ? CGlyphList::GetUnicode(names[code]) : 0;
      if (unicode == 0 || subtable.Lookup(unicode).value_or(0) != 0) continue;
      glyphs.Append(unicode, unicode, byName[code]);
      completed = true;
    }
    return completed && CFontProgramTrueType::ConvertCMapFormat(glyphs, subtable, CCMapSubtable::kFormatSegments);
  }

  // Readers look for the glyphs of a simple font in no subtable of groups, whether Windows or Unicode platform, and it
  // cannot be written as it is. They find the characters through a (3,1) one before any other, and pass over another
  // Windows one to a subtable of the Unicode platform that maps codes.
  bool ConvertGroupSubtable() {
    std::vector<CCMapSubtable>& subtables = m_ttf.cmap.subtables;
    const bool hasUnicodePlatformCodes = std::ranges::any_of(subtables, [](const CCMapSubtable& subtable) {
      return subtable.platformID == TTF::kPlatformUnicode && subtable.IsUsable();
    });
    const CCMapSubtable* source = m_program.FindSubtableOfGroups([&](const CCMapSubtable& subtable) {
      return subtable.platformID == TTF::kPlatformUnicode || subtable.Is(TTF::kWindowsUnicode) ||
             (subtable.platformID == TTF::kPlatformWindows && !hasUnicodePlatformCodes);
    });
    if (!source || !AddUnicodeSubtable(OwnGlyphsOf(*source))) return false;
    std::erase_if(subtables, [](const CCMapSubtable& subtable) { return !subtable.IsWritable(); });
    return true;
  }

  // What a subtable of groups maps within the Basic Multilingual Plane to glyphs of the font.
  CCodeRangeMap OwnGlyphsOf(const CCodeRangeMap& groups) const {
    CCodeRangeMap glyphs;
    for (const CCodeRange& range : groups) {
      for (uint32_t code = range.first; code <= range.last; ++code) {
        if (IsOwnGlyph(range.ValueAt(code))) glyphs.Append(code, code, range.ValueAt(code));
      }
    }
    return glyphs;
  }

  // What a subtable of any format that maps codes leads to glyphs of the font.
  CCodeRangeMap OwnGlyphsOf(const CCMapSubtable& subtable) const {
    if (!subtable.IsUsable()) return OwnGlyphsOf(subtable.groups);
    CCodeRangeMap glyphs;
    subtable.ForEachCode([&](uint16_t code, uint16_t glyph) {
      if (IsOwnGlyph(glyph)) glyphs.Append(code, code, glyph);
    });
    return glyphs;
  }

  bool AddUnicodeSubtable(CCodeRangeMap glyphs) {
    CCMapSubtable subtable(TTF::kWindowsUnicode);
    if (glyphs.empty() || !CFontProgramTrueType::BuildCMapFormat4(glyphs, subtable)) return false;
    m_ttf.AddCMapSubtable(TTF::kWindowsUnicode) = std::move(subtable);
    return true;
  }

  void AddGlyph(CCodeRangeMap& glyphs, std::string_view name, int glyph) const {
    const char16_t unicode = CGlyphList::GetUnicode(name);
    if (unicode == 0 || !IsOwnGlyph(glyph)) return;
    glyphs.Append(unicode, unicode, static_cast<uint16_t>(glyph));
  }

  CCodeRangeMap MapCodes(const CCMapSubtable& subtable, std::string_view (*getName)(uint32_t code)) const {
    CCodeRangeMap glyphs;
    subtable.ForEachCode([&](uint16_t code, uint16_t glyph) {
      if (code < kSimpleCodeCount) AddGlyph(glyphs, getName(code), glyph);
    });
    return glyphs;
  }

  // The code of the euro in Mac OS Roman is that of the currency sign in MacRomanEncoding, and either name finds its
  // glyph in a Macintosh subtable (TTF::FindMacOSRomanCode): either character leads there in the Unicode subtable.
  CCodeRangeMap MapMacintoshCodes(const CCMapSubtable& subtable) const {
    CCodeRangeMap glyphs = MapCodes(subtable, TTF::GetMacOSRomanName);
    const std::optional<uint8_t> code = TTF::FindMacOSRomanCode(kCurrencyName);
    const std::optional<uint16_t> glyph = code ? subtable.Lookup(*code) : std::nullopt;
    if (glyph) AddGlyph(glyphs, kCurrencyName, *glyph);
    return glyphs;
  }

  CCodeRangeMap MapEncoding() const {
    const GlyphNames names = m_font.GetEncoding()->GetGlyphNames();
    const std::vector<uint16_t> byCode = m_program.GetCodeToGIDMapByNames(names.size(), CodeLookup::ByCode, names);
    CCodeRangeMap glyphs;
    for (size_t code = 0; code < byCode.size(); ++code) AddGlyph(glyphs, names[code], byCode[code]);
    return glyphs;
  }

  // The characters of the names of the encoding, with the glyphs that their codes show.
  CCodeRangeMap MapShownGlyphs() const {
    const GlyphNames names = m_font.GetEncoding()->GetGlyphNames();
    const std::span<const uint16_t> shown = m_font.GetCodeToGIDMap();
    CCodeRangeMap glyphs;
    for (size_t code = 0; code < std::min(names.size(), shown.size()); ++code)
      AddGlyph(glyphs, names[code], shown[code]);
    return glyphs;
  }

  CCodeRangeMap MapPostNames() const {
    CCodeRangeMap glyphs;
    if (!m_ttf.post.HasHeader() || m_ttf.post.version == TTF::CPost::kVersion3) return glyphs;
    for (int glyph = 0; glyph < m_program.GetNumGlyphs(); ++glyph)
      AddGlyph(glyphs, m_ttf.post.GetGlyphName(glyph), glyph);
    return glyphs;
  }

  CFont& m_font;
  CFontProgramTrueType& m_program;
  TTF::CTTF& m_ttf;
  bool m_hadSymbolSubtable = false;
  std::optional<CCMapSubtable> m_subtableOfCharacters;
};

bool HasGlyphsForUsedCodes(CFont& font, CFontProgram& program, CodeLookup lookup) {
  const std::span<const uint8_t> used = font.GetUsedFlags();
  const std::vector<uint16_t> glyphs =
      program.GetCodeToGIDMapByNames(used.size(), lookup, font.GetEncoding()->GetGlyphNames());
  return std::ranges::equal(used, glyphs, [](uint8_t isUsed, uint16_t glyph) { return !isUsed || glyph != kNoGlyph; });
}

CFontProgramTrueType* GetTrueTypeProgram(CFont& font) {
  if (font.IsComposite()) return nullptr;
  const CFontRef* record = font.GetFontRef();
  return dynamic_cast<CFontProgramTrueType*>(record && record->descRef ? record->GetProgram()
                                                                       : GetEmbeddedProgram(font));
}

}  // namespace

void TreatAsSymbolicWhereNamesCannotFindGlyphs(CFontConverter& fonts) {
  for (CFont* font : fonts.GetTextFonts()) {
    CFontProgramTrueType* program = GetTrueTypeProgram(*font);
    if (!program || IsTreatedAsSymbolic(*font) || !CCMapRepair(*font, *program).NeedsCodesOfSymbolSubtable()) continue;
    // The fonts of one descriptor have one descriptor in the output, and so one symbolic state, which the others take
    // where they find their glyphs by code too. Otherwise the descriptor cannot serve all of them, which the analysis
    // of the output tells, rather than the glyphs of this font being lost.
    std::span<CFont* const> group = fonts.GetFontsOfDescriptor(*font);
    const auto findsGlyphsByCode = [&](CFont* member) {
      return !member->IsComposite() && CCMapRepair(*member, *program).FindsUsedGlyphsByCode();
    };
    if (group.empty() || !std::ranges::all_of(group, findsGlyphsByCode)) group = {&font, 1};
    for (CFont* member : group) {
      fonts.GetFontRef(*member).symbolic = true;
      member->SetFontFlag(FontFlagEncodingDefect);
    }
  }
}

std::vector<uint16_t> RepairTrueTypeCMap(CFont& font) {
  CFontProgramTrueType* program = GetTrueTypeProgram(font);
  if (!program) return {};

  const bool symbolic = IsTreatedAsSymbolic(font);
  CCMapRepair repair(font, *program);
  // A subtable of format 2 has been converted in memory where the font looked its glyphs up, and readers of the output
  // have to find them in the subtable as converted.
  const bool isConverted = program->GetTTF().cmap.IsMarkedForRewrite();
  // The glyphs that the codes of a non-symbolic font find by their names, and by the code where a name is unknown, as
  // readers find them: the subtable that they are looked up in may be another after the repair.
  const bool readsNames = !symbolic && !font.IsComposite() && program == GetEmbeddedProgram(font);
  std::vector<uint16_t> glyphsAsRead;
  if (readsNames) glyphsAsRead = font.MapCodesToGlyphs(*program, font.GetCodeCount());
  std::vector<uint16_t> glyphsBefore;
  if ((symbolic ? repair.RepairSymbolic() : repair.RepairNonSymbolic()) || isConverted) {
    glyphsBefore = std::move(glyphsAsRead);
    font.SetFontFlag(FontFlagDuplicateCMap);
    program->GetTTF().cmap.MarkForRewrite();
    program->GetTTF().Check(TTF::GlyphCheck::Skip);
    program->DropCaches();
    font.DropCodeToGIDMap();
  }
  // A program that only lacked a cmap needs no substitute once it has one.
  if (font.HasFontFlag(FontFlagNoGlyphMap) && program == GetEmbeddedProgram(font) &&
      HasGlyphsForUsedCodes(font, *program, symbolic ? CodeLookup::ByCode : CodeLookup::ByName)) {
    font.ClearFontFlag(FontFlagNoGlyphMap);
    font.SetFontFlag(FontFlagGlyphMissing | FontFlagWidthMismatch);
  }
  if (!symbolic && (CFontDescriptor::GetFlags(font.GetFontDescriptor()) & FontFlag::kSymbolic)) {
    font.SetFontFlag(FontFlagEncodingDefect);
  }
  return glyphsBefore;
}

}  // namespace PDF
