// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/font_embedding.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "converter/converter.h"
#include "converter/fonts/cid_keying.h"
#include "converter/fonts/code_text.h"
#include "converter/fonts/encoding_rebuild.h"
#include "converter/fonts/font_converter.h"
#include "converter/fonts/font_facts.h"
#include "converter/fonts/glyph_comparison.h"
#include "converter/fonts/program_finishing.h"
#include "converter/trace.h"
#include "fonts/formats/encodings/difference_encoding.h"
#include "fonts/formats/encodings/intrinsic_encoding.h"
#include "fonts/installed/installed_font_collection.h"
#include "fonts/installed/library.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_descriptor.h"
#include "fonts/pdf/simple_font.h"
#include "fonts/programs/opentype_program.h"
#include "fonts/programs/type1_program.h"
#include "pdf/document/object_hasher.h"

namespace PDF {
namespace {

// A new program has other glyphs and widths.
constexpr uint32_t kEffectsOfNewProgram = FontFlagGlyphMissing | FontFlagWidthMismatch;
constexpr uint32_t kSimulatedStyles = Substitution::kSimulateBold | Substitution::kSimulateItalic;
// How many of the faces nearest to a font without program the search reads to find one that can show its text.
constexpr size_t kMaxFacesReadForCoverage = 8;

// The CIDs of Adobe-Japan1 whose glyphs are turned for vertical writing. No Unicode value leads to them.
constexpr std::pair<size_t, size_t> kRotatedJapan1CIDs[] = {
    {7887, 7915}, {8720, 9352}, {12870, 13318}, {16469, 16777}, {20961, 21069}};

CInstalledFontCollection& GetInstalledFonts() { return CLibrary::GetInstance().GetInstalledFontCollection(); }

template <class... Args>
[[noreturn]] void ThrowMissingFont(CFont& font, std::string_view reason, const Args&... args) {
  ZEB::TraceError(kConverterComponent, reason, args...);
  throw ZEB::CError(PDF_E_MISSINGFONT, {{"font", font.GetNameW()}});
}

bool IsTrueType(const CFontProgram& program) { return program.GetFormat() == FontFormat::TrueType; }

// The marked codes that the output draws. A code that the fonts show only in rendering mode 3, or only in appearances
// that the conversion empties, draws nothing and needs no glyph of a face; one that none of them shows, as where a
// remapping has put a code, counts.
std::vector<uint8_t> KeepDrawnCodes(std::span<const uint8_t> marked, CFont& font, std::span<CFont* const> others) {
  std::vector<uint8_t> kept(marked.begin(), marked.end());
  const auto isShownUndrawn = [](CFont& shower, size_t code) -> std::optional<bool> {
    const std::span<const uint8_t> used = shower.GetUsedFlags();
    if (code >= used.size() || !used[code]) return std::nullopt;
    return !shower.GetDrawnFlags()[code];
  };
  for (size_t code = 0; code < kept.size(); ++code) {
    if (!kept[code]) continue;
    std::optional<bool> undrawn = isShownUndrawn(font, code);
    for (CFont* other : others) {
      const std::optional<bool> byOther = isShownUndrawn(*other, code);
      if (byOther) undrawn = undrawn.value_or(true) && *byOther;
    }
    if (undrawn.value_or(false)) kept[code] = 0;
  }
  return kept;
}

// A used code that a face taken as the font itself has no glyph for, with the character that the face lacks; none
// where the code tells no character.
struct CUnshownCode {
  size_t code = 0;
  std::optional<char16_t> lacking;
};

// Whether the face, taken as the font itself, lacks the glyph of a code that the font shows.
bool LacksGlyphOfUsedCode(const CConverter& converter, CFont& font, CFontProgram& program);

// Turns an installed program into one that the font's kind of dictionary can hold.
std::unique_ptr<CFontProgram> AdaptProgram(std::unique_ptr<CFontProgram> program, CFont& font, bool sameFont) {
  program->RepairCMap();
  if (!font.IsComposite() && !dynamic_cast<const CFontProgramOpenType*>(program.get())) return program;
  std::unique_ptr<CFontProgram> cff = LoadAsCIDKeyedCFF(*program, font, font.GetCodeCount(), sameFont);
  return cff ? std::move(cff) : std::move(program);
}

// Keyed by the codes of its font, the program may hold only some of the glyphs of the face.
void SetProgramOfFace(CFontDescRef& shared, std::unique_ptr<CFontProgram> program, int faceGlyphCount) {
  shared.SetNewProgram(std::move(program));
  shared.isCutFromFace = shared.program->GetNumGlyphs() < faceGlyphCount;
  shared.programChanged = true;
}

void DescribeFont(CFontDescRef& shared, CFont& font) {
  shared.standard14 = !font.IsComposite() && FindStandardFontOf(font);
  shared.hadEmbeddedProgram = GetEmbeddedProgram(font) != nullptr;
}

// Empty for a program that cannot tell.
CCodeRangeMap GetGlyphsByUnicode(CFontProgram& program) {
  CCodeRangeMap glyphsByUnicode;
  CCodeRangeMap unicodesByGlyph;
  program.GetUnicodeRanges(glyphsByUnicode, unicodesByGlyph);
  glyphsByUnicode.SortByFirst();
  glyphsByUnicode.Normalize();
  return glyphsByUnicode;
}

// A font without Widths or program that is read at the widths of a standard font other than the one its name calls,
// as "ABCDEF+Courier" without a descriptor is read at those of Times-Roman, as readers place it.
bool IsReadAtWidthsOfAnotherStandardFont(CFont& font) {
  if (font.IsComposite() || IsType3(font) || font["Widths"].IsArray() || GetEmbeddedProgram(font)) return false;
  if (FindStandardFont(font.GetNameW())) return false;
  const CStandardFont* named = FindStandardFontOf(font);
  return named && &GetStandardFontOfWidths(font) != named;
}

// Type 0 fonts over one descendant share its used CIDs, while each tells the characters of those it shows: a CID that
// the font's map leaves out is told by another font of the descriptor over the same descendant, where one does.
const IToUnicode& GetMapTellingCID(CFont& font, std::span<CFont* const> fontsOfDescriptor, size_t cid,
                                   const IToUnicode& (*mapOf)(CFont&)) {
  const IToUnicode& own = mapOf(font);
  if (!font.IsComposite() || !GetLigatureCodeText(&own, cid).empty()) return own;
  const CObjectPtr descendant = font["DescendantFonts"][0];
  for (CFont* other : fontsOfDescriptor) {
    if (other == &font || !other->IsComposite() || (*other)["DescendantFonts"][0] != descendant) continue;
    if (const IToUnicode& map = mapOf(*other); !GetLigatureCodeText(&map, cid).empty()) return map;
  }
  return own;
}

const IToUnicode& GetToUnicodeOf(CFont& font) { return *font.GetToUnicode(); }

// The substitute shows a CID by the character that decides its glyph: that of the character collection, where the
// font was not embedded, whatever its ToUnicode map says.
const IToUnicode& GetMeaningsOf(CFont& font) { return GetGlyphMeanings(font, false); }

// Whether the glyph indexes that stand for the CIDs of the font lead to the right characters in this program. Without
// used flags every CID counts.
bool KeepsGlyphIndexes(CFont& font, std::span<CFont* const> fontsOfDescriptor, size_t codeCount,
                       std::span<const uint8_t> used, CFontProgram& program) {
  const IToUnicode& meanings = *font.GetToUnicode();
  const CCodeRangeMap glyphsByUnicode = GetGlyphsByUnicode(program);
  if (!meanings.HasMappings() || glyphsByUnicode.empty()) return false;
  const std::span<const uint16_t> glyphs = font.GetCodeToGIDMap();
  for (size_t cid = 0; cid < codeCount; ++cid) {
    const int glyph = cid < glyphs.size() ? glyphs[cid] : static_cast<int>(cid);
    if ((!used.empty() && (cid >= used.size() || !used[cid])) || glyph == 0) continue;
    const IToUnicode& teller = GetMapTellingCID(font, fontsOfDescriptor, cid, GetToUnicodeOf);
    const uint32_t wanted = glyphsByUnicode.Lookup(teller.GetSingleUnicode(static_cast<uint16_t>(cid)));
    if (glyph >= program.GetNumGlyphs() || std::cmp_not_equal(glyph, wanted)) return false;
  }
  return true;
}

// An identity font whose CIDs the program would show with glyphs other than the font's own.
bool ChangesIdentityGlyphs(CFont& font, std::span<CFont* const> fontsOfDescriptor, size_t codeCount,
                           std::span<const uint8_t> used, CFontProgram& program) {
  return font.IsComposite() && font.GetEncoding()->GetOrdering() == kIdentityOrdering &&
         !KeepsGlyphIndexes(font, fontsOfDescriptor, codeCount, used, program);
}

class CInstalledFontReplacement {
 public:
  explicit CInstalledFontReplacement(CFontConverter& fonts) : m_fonts(fonts) {}

  // The fonts of one descriptor share a program, so that all of them are replaced or none.
  void Replace(std::span<CFont* const> group) {
    std::vector<CMatch> matches;
    for (CFont* font : group) {
      std::optional<CMatch> match = FindMatch(*font);
      if (!match) return;
      matches.push_back(std::move(*match));
    }
    for (const CMatch& match : matches) Apply(match);
  }

 private:
  struct CMatch {
    CFont& font;
    const CInstalledFont& face;
    CFontDescRef& shared;
    bool symbolic;
    // Empty for a font that had no program.
    std::vector<uint16_t> glyphs;
  };

  std::optional<CMatch> FindMatch(CFont& font);
  CFontDescRef* GetProgramRecord(const CInstalledFont& face, CFont& font);
  static bool CompareGlyphs(CMatch& match, CFontProgram& embedded);
  void Apply(const CMatch& match);

  CFontConverter& m_fonts;
  std::unordered_map<std::u16string, CFontDescRef*> m_installedPrograms;
};

std::optional<CInstalledFontReplacement::CMatch> CInstalledFontReplacement::FindMatch(CFont& font) {
  if (IsType3(font) || (!font.IsComposite() && font.IsSymbolicCached())) return std::nullopt;
  const CNearestFont nearest = GetInstalledFonts().GetNearestFont(font);
  CFontDescRef* shared = nearest.font && nearest.flags == 0 ? GetProgramRecord(*nearest.font, font) : nullptr;
  if (!shared) return std::nullopt;

  const CStandardFont* standard = FindStandardFontOf(font);
  CMatch match{
      font, *nearest.font, *shared, font.IsSymbolicCached() || (standard && standard->HasSymbolicEncoding()), {}};
  // Without a program the CIDs of an identity font are glyph indexes of one that is not at hand: only the text can tell
  // whether the installed program has the same glyphs there.
  CFontProgram* embedded = GetEmbeddedProgram(font);
  // A face that lacks the glyph of a used code is not taken here: the embedding refuses it where the font has to be
  // embedded, and leaves the font as it is otherwise.
  if (!embedded && LacksGlyphOfUsedCode(m_fonts.GetConverter(), font, *shared->program)) return std::nullopt;
  const bool isSame = embedded ? CompareGlyphs(match, *embedded)
                               : !ChangesIdentityGlyphs(font, m_fonts.GetFontsOfDescriptor(font), font.GetCodeCount(),
                                                        font.GetUsedFlags(), *shared->program);
  return isSame ? std::optional(std::move(match)) : std::nullopt;
}

CFontDescRef* CInstalledFontReplacement::GetProgramRecord(const CInstalledFont& face, CFont& font) {
  // Only a TrueType program leaves it to each font which CID a glyph has.
  const auto canBeShared = [&font](const CFontProgram& program) { return IsTrueType(program) || !font.IsComposite(); };
  const auto known = m_installedPrograms.find(face.GetName());
  if (known != m_installedPrograms.end() && canBeShared(*known->second->program)) return known->second;

  const ZEB::CStreamPtr data = face.OpenStream();
  std::unique_ptr<CFontProgram> program = ZEB::IsUsable(data) ? CFontProgram::Create(*data, face.GetName()) : nullptr;
  if (!program) return nullptr;

  CFontDescRef& shared = m_fonts.AddProgramRecord();
  shared.sameFont = !GetEmbeddedProgram(font);
  const int faceGlyphCount = program->GetNumGlyphs();
  SetProgramOfFace(shared, AdaptProgram(std::move(program), font, shared.sameFont), faceGlyphCount);
  DescribeFont(shared, font);
  shared.standard14 = shared.standard14 && font.HasFontFlag(FontFlagNoGlyphMap);
  if (canBeShared(*shared.program)) m_installedPrograms.emplace(face.GetName(), &shared);
  return &shared;
}

bool CInstalledFontReplacement::CompareGlyphs(CMatch& match, CFontProgram& embedded) {
  CFont& font = match.font;
  CFontProgram& installed = *match.shared.program;
  const std::span<const uint8_t> used = font.GetUsedFlags();
  const std::span<const uint16_t> ownGlyphs = font.GetCodeToGIDMap();
  const bool sharesIndexes = font.IsComposite() && IsTrueType(installed);
  if (sharesIndexes) {
    match.glyphs.assign(used.size(), kNoGlyph);
  } else {
    const CodeLookup lookup = match.symbolic ? CodeLookup::ByCode : CodeLookup::ByName;
    match.glyphs = installed.GetCodeToGIDMapByNames(used.size(), lookup, font.GetEncoding()->GetGlyphNames());
    match.glyphs.resize(used.size(), kNoGlyph);
  }

  for (size_t code = 0; code < used.size(); ++code) {
    const uint16_t own = code < ownGlyphs.size() ? ownGlyphs[code] : static_cast<uint16_t>(code);
    if (sharesIndexes) match.glyphs[code] = own;
    if (!used[code] || own >= embedded.GetNumGlyphs()) continue;
    const uint16_t other = match.glyphs[code];
    if (other >= installed.GetNumGlyphs() || !GlyphsEqual(embedded, own, installed, other)) return false;
  }
  return true;
}

void CInstalledFontReplacement::Apply(const CMatch& match) {
  CFont& font = match.font;
  CFontRef& record = m_fonts.GetFontRef(font);
  record.descRef = &match.shared;
  record.symbolic = match.symbolic;
  record.SetCodeToGlyph(match.glyphs);
  font.SetFullyEmbedded();
  font.SetFontFlag(kEffectsOfNewProgram | FontFlagNoGlyphMap);
  if (!font.IsComposite() && IsTrueType(*match.shared.program)) font.SetFontFlag(FontFlagEncodingDefect);
  if (CFontDescriptor* descriptor = font.GetFontDescriptor()) descriptor->SetFontDescRef(&match.shared);
  m_fonts.GetConverter().ReportEvent(PDF_M_PDFA_EVNT_FONTEMB, {{"font", match.face.GetName()}});
}

// Fonts with the same key can share a tailored program. Fonts without a descriptor have the same key when they agree in
// name, encoding and widths.
std::string MakeFontKey(CFont& font) {
  const auto bytesOf = [](auto values) {
    return std::span(reinterpret_cast<const uint8_t*>(values.data()), values.size_bytes());
  };
  CObjectHasher hasher;
  hasher.Update(bytesOf(std::span(font.GetNameW())));
  if (font.Has("Encoding")) hasher.Traverse(font["Encoding"]);
  hasher.Update(bytesOf(font.GetWidths()));
  const CFontDescriptor* descriptor = font.GetFontDescriptor();
  return std::to_string(descriptor ? descriptor->GetObjNumber() : 0) + '-' + hasher.Finish();
}

// A code of a simple font without glyph name shows no glyph of the font in any reader, and is repaired later with the
// other nameless codes: it needs no character of the substitute.
bool IsNamelessCode(const CConverter& converter, CFont& font, size_t code) {
  const CEncoding* encoding = font.GetEncoding();
  return !font.IsComposite() && encoding && code <= UINT8_MAX &&
         IsNameless(converter, encoding->GetGlyphName(static_cast<uint8_t>(code)));
}

// A used code that a substitute cannot show: one without a character, or one whose character the program lacks.
struct CCoverageGap {
  size_t code = 0;
  char16_t lacking = 0;
};

std::optional<CCoverageGap> FindCoverageGap(const CConverter& converter, const CFontRef& record,
                                            std::span<CFont* const> fontsOfDescriptor, CFontProgram& program) {
  CFont& font = record.font;
  const CCodeRangeMap glyphs = GetGlyphsByUnicode(program);
  const std::vector<uint8_t> drawn = KeepDrawnCodes(record.usedCodes, font, {});
  const IToUnicode* map = font.GetToUnicode();
  for (size_t code = 1; code < record.codeCount; ++code) {
    if (!record.IsUsed(code) || (code < drawn.size() && !drawn[code])) continue;
    // Where a glyph name chooses the glyph, the letters of a ligature ask for its character, as the map holds them for
    // a single code. Where the text chooses it, for a CID or a code without name, only a code whose own letters are a
    // ligature's asks for its character, which chooses the glyph of the code as well; the letters that a range gives
    // further codes choose none.
    const bool isNameless = IsNamelessCode(converter, font, code);
    std::u16string text =
        font.IsComposite() ? GetLigatureCodeText(&GetMapTellingCID(font, fontsOfDescriptor, code, GetMeaningsOf), code)
        : isNameless       ? GetLigatureCodeText(map, code)
                           : GetComposedCodeText(map, code);
    // Without a map, the name tells the character, as Adobe's glyph naming reads it also in a variant ("a.sc").
    if (text.empty() && !font.IsComposite()) text = GetGlyphNameText(font, code);
    const char16_t unicode = text.size() == 1 ? text.front() : 0;
    if (unicode == 0 && text.empty() && isNameless) continue;
    if (unicode == 0) return CCoverageGap{code};
    if (IsUsableUnicode({&unicode, 1}, code) && glyphs.Lookup(unicode) == kNoCode) return CCoverageGap{code, unicode};
  }
  return std::nullopt;
}

void CheckCoverage(const CConverter& converter, const CFontRef& record, std::span<CFont* const> fontsOfDescriptor,
                   const CInstalledFont& face, CFontProgram& program) {
  const std::optional<CCoverageGap> gap = FindCoverageGap(converter, record, fontsOfDescriptor, program);
  if (!gap) return;
  CFont& font = record.font;
  if (gap->lacking == 0) {
    ThrowMissingFont(font, "Font %S cannot be substituted, because Unicode of cid %d is missing.", font.GetNameW(),
                     gap->code);
  }
  ThrowMissingFont(font, "Installed font %S is missing U+%04X.", face.GetName(), static_cast<int>(gap->lacking));
}

// Whether the code tells a control character, or, without text, is a control code.
bool IsControl(std::u16string_view text, size_t code) {
  return text.empty() ? code < ' ' : text.size() == 1 && text.front() < u' ';
}

// A face taken as the font itself is held to the coverage of a substitute: a code whose glyph it has neither by name
// (by number, for a symbolic font) nor by character would be drawn blank. CID-keyed outlines have no glyph names:
// there the name finds the glyph of its character, as the outlines are keyed later. The codes asked are those that
// `used` marks, every code when it is empty.
std::optional<CUnshownCode> FindUnshownCode(const CConverter& converter, const CFontRef& record,
                                            std::span<const uint8_t> used, CFontProgram& program) {
  CFont& font = record.font;
  if (font.IsComposite() || !font.GetEncoding()) return std::nullopt;
  const bool symbolic = GetEmbeddedProgram(font) ? record.symbolic : (program.GetFlags() & FontFlag::kSymbolic) != 0;
  const CFontProgramType1C* outlines = GetCFFOutlines(program);
  const bool keyedByCIDs = outlines && outlines->IsCIDKeyed();
  const CCodeRangeMap glyphs = GetGlyphsByUnicode(program);
  std::vector<uint16_t> byName(record.codeCount, kNoGlyph);
  if (keyedByCIDs) {
    for (size_t code = 1; code < byName.size() && code <= UINT16_MAX; ++code) {
      const uint32_t glyph = glyphs.Lookup(font.GetEncoding()->GetSingleUnicode(static_cast<uint16_t>(code)));
      if (glyph != kNoCode) byName[code] = static_cast<uint16_t>(glyph);
    }
  } else {
    byName = program.GetCodeToGIDMapByNames(record.codeCount, symbolic ? CodeLookup::ByCode : font.GetLookupByName(),
                                            font.GetEncoding()->GetGlyphNames());
  }
  // The codes of a symbolic font reach its glyphs by number, whether or not the encoding names them. Outlines keyed
  // by characters have none for a code of a symbolic font that tells no character.
  const bool byNumber = symbolic && !keyedByCIDs;
  const bool needsText = byNumber || (keyedByCIDs && record.symbolic);
  for (size_t code = 1; code < record.codeCount; ++code) {
    if (!used.empty() && (code >= used.size() || !used[code])) continue;
    if (!needsText && IsNamelessCode(converter, font, code)) continue;
    const uint16_t glyph = code < byName.size() ? byName[code] : kNoGlyph;
    if (glyph != 0 && glyph < program.GetNumGlyphs()) continue;
    const std::u16string text = GetSimpleCodeText(font, code);
    // A space draws nothing in any face, nor does a control code: a face reached by number needs no glyph for it.
    // Outlines keyed by characters have none for a code without character, and it ends their keying.
    if (needsText && (text == u" " || (text.empty() && code == ' '))) continue;
    if (byNumber && IsControl(text, code)) continue;
    if (needsText && (text.size() != 1 || !IsUsableUnicode(text, code))) return CUnshownCode{code, std::nullopt};
    if (text.size() != 1 || !IsUsableUnicode(text, code) || glyphs.Lookup(text.front()) != kNoCode) continue;
    return CUnshownCode{code, text.front()};
  }
  return std::nullopt;
}

// A composite font reaches the glyphs of a face taken as itself as the program's finishing maps its CIDs: by the
// characters that decide them, else by the font's own map. A used CID that none of the face's glyphs is given is
// drawn blank; the check asks, as a substitute's does, whether the face has the character that decides the glyph
// (that of the text, where the font's own map decides). A glyph 0 that the font's own map gives is the font's own.
std::optional<CUnshownCode> FindUnshownCID(const CFontRef& record, std::span<const uint8_t> used, CFontProgram& program,
                                           bool sameFont) {
  CFont& font = record.font;
  const std::vector<uint16_t> mapped =
      MapCIDsToNewProgram(font, record.codeCount, program, sameFont, GetEmbeddedProgram(font) != nullptr);
  const std::span<const uint16_t> glyphs = mapped.empty() ? font.GetCodeToGIDMap() : std::span(mapped);
  const IToUnicode* meanings = mapped.empty() ? font.GetToUnicode() : &GetGlyphMeanings(font, sameFont);
  const CCodeRangeMap byUnicode = GetGlyphsByUnicode(program);
  for (size_t cid = 1; cid < record.codeCount; ++cid) {
    if (!used.empty() && (cid >= used.size() || !used[cid])) continue;
    const size_t glyph = glyphs.empty() ? cid : cid < glyphs.size() ? glyphs[cid] : kNoGlyph;
    if ((glyph != 0 || mapped.empty()) && glyph < static_cast<size_t>(program.GetNumGlyphs())) continue;
    const std::u16string text = GetCodeText(meanings, cid);
    if (text.size() != 1 || !IsUsableUnicode(text, cid) || byUnicode.Lookup(text.front()) != kNoCode) continue;
    return CUnshownCode{cid, text.front()};
  }
  return std::nullopt;
}

[[noreturn]] void ThrowUnshownCode(CFont& font, const CUnshownCode& unshown, const std::u16string& faceName) {
  if (!unshown.lacking) {
    ThrowMissingFont(font, "Font %S cannot be substituted, because Unicode of cid %d is missing.", font.GetNameW(),
                     unshown.code);
  }
  ThrowMissingFont(font, "Installed font %S is missing U+%04X.", faceName, static_cast<int>(*unshown.lacking));
}

void CheckOwnCoverage(const CConverter& converter, const CFontRef& record, std::span<const uint8_t> used,
                      const std::u16string& faceName, CFontProgram& program) {
  if (const std::optional<CUnshownCode> unshown = FindUnshownCode(converter, record, used, program)) {
    ThrowUnshownCode(record.font, *unshown, faceName);
  }
}

void CheckOwnCIDCoverage(const CFontRef& record, std::span<const uint8_t> used, const std::u16string& faceName,
                         CFontProgram& program, bool sameFont) {
  if (const std::optional<CUnshownCode> unshown = FindUnshownCID(record, used, program, sameFont)) {
    ThrowUnshownCode(record.font, *unshown, faceName);
  }
}

bool LacksGlyphOfUsedCode(const CConverter& converter, CFont& font, CFontProgram& program) {
  const CFontRef codes(font);
  const std::vector<uint8_t> drawn = KeepDrawnCodes(codes.usedCodes, font, {});
  return font.IsComposite() ? FindUnshownCID(codes, drawn, program, true).has_value()
                            : FindUnshownCode(converter, codes, drawn, program).has_value();
}

bool UsesRotatedGlyphs(const CFontRef& record) {
  if (record.font.GetEncoding()->GetOrdering() != "Japan1") return false;
  for (const auto& [first, last] : kRotatedJapan1CIDs) {
    for (size_t cid = first; cid <= last && cid < record.codeCount; ++cid) {
      if (record.IsUsed(cid)) return true;
    }
  }
  return false;
}

// Whether a simple font leaves codes to an encoding of its own that names no glyph for any of them, as a TrueType font
// without program does, alone or beneath Differences, unless it is a standard font whose built-in encoding it takes.
bool LeavesCodesWithoutNames(CFont& font) {
  const CEncoding* encoding = font.GetEncoding();
  if (const auto* differences = dynamic_cast<const CDifferenceEncoding*>(encoding)) {
    encoding = differences->GetBaseEncoding();
  }
  if (!dynamic_cast<const CIntrinsicEncoding*>(encoding)) return false;
  for (int code = 1; code <= UINT8_MAX; ++code) {
    const std::string_view name = encoding->GetGlyphName(static_cast<uint8_t>(code));
    if (!name.empty() && name != CGlyphList::kNotdef) return false;
  }
  return true;
}

bool DiffersFromStandardEncoding(CFont& font) {
  const auto* differences = dynamic_cast<const CDifferenceEncoding*>(font.GetEncoding());
  return differences && dynamic_cast<const CStandardEncoding*>(differences->GetBaseEncoding());
}

class CFontEmbedder {
 public:
  explicit CFontEmbedder(CFontConverter& fonts) : m_fonts(fonts), m_converter(fonts.GetConverter()) {}

  void Embed(CFont& font);

 private:
  bool WantsOptionalProgram(CFont& font) const {
    return m_converter.GetSettings().embedAllFonts && !GetEmbeddedProgram(font);
  }
  static bool IsBareFont(CFont& font) {
    return !font.IsComposite() && !font.GetFontDescriptor() && !GetEmbeddedProgram(font);
  }
  void KeepNamesWithoutProgram(CFont& font);
  bool FitsNonsymbolicWithoutProgram(CFont& font);
  bool SharesDescriptorWithSymbolicFont(CFont& font);
  CFontDescRef* FindProgramRecord(CFont& font);
  CFontDescRef* FindRecordOfDictionary(CFont& font, CFontDescriptor& descriptor);
  CFontDescRef* MakeProgramRecord(CFontRef& record);
  CNearestFont Search(const CFontRef& record);
  static std::unique_ptr<CFontProgram> ReadInstalledProgram(CFont& font, const CInstalledFont& face);
  void InstallProgram(CFontRef& record, const CNearestFont& nearest, CFontDescRef& shared);
  void Substitute(CFontRef& record, const CNearestFont& nearest, CFontProgram& program, CFontDescRef& shared);
  void AdaptToNewProgram(CFontRef& record);
  std::vector<uint8_t> UsedCodesOfDescriptor(const CFontRef& record) const;
  std::vector<uint8_t> DrawnCodesOfDescriptor(const CFontRef& record) const;

  CFontConverter& m_fonts;
  CConverter& m_converter;
  std::unordered_map<const CFontDescriptor*, uint32_t> m_defectsOfDescriptor;
  std::unordered_map<std::string, CFontDescRef*> m_tailoredPrograms;
  // Simple fonts without descriptor or program that embed the installed font of their own name. Those alike share one
  // record, so that a document that repeats a standard font in every page's resources reads and holds it once.
  std::unordered_map<std::string, CFontDescRef*> m_programsOfBareFonts;
  GeneratedFonts m_multipleMasterFonts;
  // The program of the face that the search found able to serve.
  std::pair<const CInstalledFont*, std::unique_ptr<CFontProgram>> m_checkedFace;
};

void CFontEmbedder::Embed(CFont& font) {
  const CFontDescriptor* descriptor = font.GetFontDescriptor();
  if (IsType3(font) || (font.GetFontRef() && font.GetFontRef()->dropText)) return;
  if (descriptor) font.SetFontFlag(m_defectsOfDescriptor[descriptor]);
  KeepNamesWithoutProgram(font);
  if (!font.HasFontFlag(kFontDefects) && !(font.HasFontFlag(FontFlagShownText) && WantsOptionalProgram(font))) return;
  // Text that shows no glyph is written as the move of the text position alone, which selects no font.
  if (font.HasFontFlag(FontFlagShownText) && std::ranges::none_of(font.GetUsedFlags(), std::identity())) return;

  CFontRef& record = m_fonts.GetFontRef(font);
  if (descriptor) {
    if (!font.IsComposite() && record.symbolic && !(descriptor->GetFlags() & FontFlag::kSymbolic)) {
      font.SetFontFlag(FontFlagEncodingDefect);
    }
    m_defectsOfDescriptor[descriptor] = font.GetFontFlags() & kFontDefects;
  }

  if (!record.descRef) record.descRef = FindProgramRecord(font);
  if (!record.descRef) record.descRef = MakeProgramRecord(record);
  if (!record.descRef) return;
  if (record.descRef->newProgram) AdaptToNewProgram(record);
  if (font.HasFontFlag(FontFlagEncodingDefect) || NeedsIdentityCMap(font)) RebuildEncoding(m_converter, record);
}

// A symbolic TrueType font of invisible text that has no program has no cmap to find glyphs by: readers take the text
// of the codes that its encoding names by those names (ISO 32000-1, 9.10.2), MacExpertEncoding's or those of
// Differences, and the others as the base of its encoding, or their own choice, names them. A symbolic font goes
// without Encoding (ISO 19005-1, 6.3.7, and -2, 6.2.11.6), and its ToUnicode map keeps that text. Where
// WinAnsiEncoding has those names, such a font is written as nonsymbolic, as one whose program is dropped is, and its
// codes move onto WinAnsiEncoding by them; not where another font over its descriptor stays symbolic, as the one
// descriptor tells both whether they are. WinAnsiEncoding and MacRomanEncoding by name are read as nonsymbolic already.
void CFontEmbedder::KeepNamesWithoutProgram(CFont& font) {
  if (!FitsNonsymbolicWithoutProgram(font) || SharesDescriptorWithSymbolicFont(font)) return;
  m_fonts.GetFontRef(font).symbolic = false;
  font.SetFontFlag(FontFlagEncodingDefect);
}

bool CFontEmbedder::FitsNonsymbolicWithoutProgram(CFont& font) {
  if (font.IsComposite() || !font.IsSubtype("TrueType") || GetEmbeddedProgram(font)) return false;
  if (font.HasFontFlag(FontFlagVisibleText) || WantsOptionalProgram(font)) return false;
  const CObjectPtr encoding = font["Encoding"];
  if (CEncoding::IsReadAsNone(encoding) || encoding.EqualsAnyName({"WinAnsiEncoding", "MacRomanEncoding"}))
    return false;
  // The record is made only for a font that is rewritten.
  std::optional<CFontRef> scratch;
  CFontRef& probe = font.GetFontRef() ? *font.GetFontRef() : scratch.emplace(font);
  return probe.symbolic && FitsWinAnsiEncodingWithoutProgram(m_converter, probe);
}

bool CFontEmbedder::SharesDescriptorWithSymbolicFont(CFont& font) {
  const CFontDescriptor* descriptor = font.GetFontDescriptor();
  if (!descriptor) return false;
  return std::ranges::any_of(m_fonts.GetFontsOfDictionary(descriptor->GetObject()), [&](CFont* other) {
    return other != &font && IsTreatedAsSymbolic(*other) && !FitsNonsymbolicWithoutProgram(*other);
  });
}

CFontDescRef* CFontEmbedder::FindProgramRecord(CFont& font) {
  CFontDescriptor* descriptor = font.GetFontDescriptor();
  if (!descriptor) return nullptr;
  CFontDescRef* shared = descriptor->GetFontDescRef();
  if (!shared) shared = FindRecordOfDictionary(font, *descriptor);
  if (!shared || !shared->tailored) return shared;
  const auto known = m_tailoredPrograms.find(MakeFontKey(font));
  return known == m_tailoredPrograms.end() ? nullptr : known->second;
}

// The store keeps a descriptor object per encoding, but the output has one descriptor dictionary and so one font file:
// a font of another encoding over the same dictionary takes the record of the embedded program that is made for it
// already, so that the program is repaired and written once.
CFontDescRef* CFontEmbedder::FindRecordOfDictionary(CFont& font, CFontDescriptor& descriptor) {
  for (CFont* other : m_fonts.GetFontsOfDictionary(descriptor.GetObject())) {
    CFontDescRef* shared = other->GetFontDescriptor()->GetFontDescRef();
    if (!shared || shared->newProgram || other->GetFontDescriptor() == &descriptor) continue;
    if (other->IsComposite() != font.IsComposite() || !other->GetFontRef()) continue;
    if (other->GetFontRef()->symbolic != font.GetFontRef()->symbolic) continue;
    descriptor.SetFontDescRef(shared);
    return shared;
  }
  return nullptr;
}

// Null if a program that is not required cannot be found.
CFontDescRef* CFontEmbedder::MakeProgramRecord(CFontRef& record) {
  CFont& font = record.font;
  if (font.GetNameW().empty()) ThrowMissingFont(font, "Unable to convert font that has no name.");
  const bool isRequired = font.HasFontFlag(FontFlagNoGlyphMap);
  // A font that would lose text without a program, if only invisible text, seeks one as if all fonts were embedded.
  // One whose program went for its invisible text was weighed so before, by the codes that it shows.
  const bool searches =
      isRequired || WantsOptionalProgram(font) ||
      (!GetEmbeddedProgram(font) && !record.programDropped && LosesTextWithoutProgram(m_converter, record));
  if (searches && IsBareFont(font)) {
    if (const auto known = m_programsOfBareFonts.find(MakeFontKey(font)); known != m_programsOfBareFonts.end()) {
      // Alike fonts of other pages may show other codes.
      CFontProgram& program = *known->second->program;
      CheckOwnCoverage(m_converter, record, KeepDrawnCodes(record.usedCodes, font, {}), program.GetFontName(), program);
      return known->second;
    }
  }
  const CNearestFont nearest = searches ? Search(record) : CNearestFont();
  if (searches && !nearest.font) {
    if (isRequired) ThrowMissingFont(font, "No installed font found for font %S.", font.GetNameW());
    return nullptr;
  }

  CFontDescRef& shared = m_fonts.AddProgramRecord();
  DescribeFont(shared, font);
  shared.program = GetEmbeddedProgram(font);
  if (nearest.font) InstallProgram(record, nearest, shared);
  if (CFontDescriptor* descriptor = font.GetFontDescriptor()) {
    if (shared.tailored) m_tailoredPrograms.emplace(MakeFontKey(font), &shared);
    descriptor->SetFontDescRef(&shared);
  } else if (IsBareFont(font) && nearest.font && nearest.flags == 0) {
    m_programsOfBareFonts.emplace(MakeFontKey(font), &shared);
  }
  return &shared;
}

CNearestFont CFontEmbedder::Search(const CFontRef& record) {
  CFont& font = record.font;
  ZEB::TraceDebug(kConverterComponent, "Search font %S for embedding.", font.GetNameW());

  // A program that is made for these codes may come to serve the other fonts of the descriptor.
  std::vector<uint8_t> used = font.IsFullyEmbedded() ? std::vector<uint8_t>() : record.usedCodes;
  for (CFont* other : m_fonts.GetFontsOfDescriptor(font)) {
    std::ranges::transform(used, other->GetUsedFlags(), used.begin(), std::bit_or());
  }
  // A face chosen for its likeness alone is held to the coverage that the substitution asks of it; the one that
  // passes is kept for the embedding, so that it is read once.
  size_t facesRead = 0;
  const auto canServe = [&](const CInstalledFont& face) {
    // Each face is read whole to be asked: the search stops where the faces left are too unlike the font to be worth
    // it, and the nearest face then refuses the font as it would have at once.
    if (++facesRead > kMaxFacesReadForCoverage) return false;
    const ZEB::CStreamPtr data = face.OpenStream();
    std::unique_ptr<CFontProgram> program = ZEB::IsUsable(data) ? CFontProgram::Create(*data, face.GetName()) : nullptr;
    if (!program || FindCoverageGap(m_converter, record, m_fonts.GetFontsOfDescriptor(font), *program)) return false;
    m_checkedFace = {&face, std::move(program)};
    return true;
  };
  m_checkedFace = {};
  // A font without a ToUnicode map takes no plain substitute, so no face is read to choose one for it.
  const bool hasText = font.GetToUnicode()->HasMappings();
  const CNearestFont nearest =
      GetInstalledFonts().GetNearestFont(font, &m_multipleMasterFonts, used, hasText ? canServe : FaceCheck());
  const bool isPlainSubstitute =
      (nearest.flags & (Substitution::kOtherFont | kSimulatedStyles)) == Substitution::kOtherFont;
  return isPlainSubstitute && !hasText ? CNearestFont() : nearest;
}

// The codes that the font or another font of its descriptor shows.
std::vector<uint8_t> CFontEmbedder::UsedCodesOfDescriptor(const CFontRef& record) const {
  std::vector<uint8_t> used = record.usedCodes;
  for (CFont* other : m_fonts.GetFontsOfDescriptor(record.font)) {
    std::ranges::transform(used, other->GetUsedFlags(), used.begin(), std::bit_or());
  }
  return used;
}

// Those of them that the output draws.
std::vector<uint8_t> CFontEmbedder::DrawnCodesOfDescriptor(const CFontRef& record) const {
  return KeepDrawnCodes(UsedCodesOfDescriptor(record), record.font, m_fonts.GetFontsOfDescriptor(record.font));
}

std::unique_ptr<CFontProgram> CFontEmbedder::ReadInstalledProgram(CFont& font, const CInstalledFont& face) {
  const ZEB::CStreamPtr data = face.OpenStream();
  if (!ZEB::IsUsable(data)) ThrowMissingFont(font, "Unable to read installed font %S.", face.GetName());
  std::unique_ptr<CFontProgram> program = CFontProgram::Create(*data, face.GetName());
  if (!program) ThrowMissingFont(font, "Unable to read font file of font %S.", face.GetName());
  return program;
}

void CFontEmbedder::InstallProgram(CFontRef& record, const CNearestFont& nearest, CFontDescRef& shared) {
  CFont& font = record.font;
  const CInstalledFont& face = *nearest.font;
  std::unique_ptr<CFontProgram> program =
      m_checkedFace.first == &face ? std::move(m_checkedFace.second) : ReadInstalledProgram(font, face);
  m_checkedFace = {};

  if (nearest.flags & Substitution::kMultipleMaster) {
    shared.tailored = true;
    ZEB::TraceDebug(kConverterComponent, "Created multiple master font %S for font %S.", program->GetFontName(),
                    font.GetNameW());
    program->SetFontName(font.GetUntaggedNameW());
    ReportFontEvent(m_converter, PDF_M_PDFA_EVNT_FONTSUBSTMM, font);
  } else if (nearest.flags & Substitution::kOtherFont) {
    Substitute(record, nearest, *program, shared);
  } else {
    // The other fonts of the descriptor come to share the program, and may show other codes.
    CheckOwnCoverage(m_converter, record, DrawnCodesOfDescriptor(record), face.GetName(), *program);
    if (IsReadAtWidthsOfAnotherStandardFont(font)) {
      // The face of the font's name, at widths of its own, would place its glyphs where the font places them only by
      // offsets between them, which readers take for spaces ("W W W" for "WWW"): it stands in at the widths read.
      Substitute(record, nearest, *program, shared);
    } else {
      m_converter.ReportEvent(PDF_M_PDFA_EVNT_FONTEMB, {{"font", face.GetName()}});
    }
  }

  const auto* type1 = dynamic_cast<const CFontProgramType1*>(program.get());
  if (type1 && m_converter.GetSettings().embedT1asCFF) {
    if (auto cff = CFontProgramType1C::CreateFromType1(type1->GetType1())) program = std::move(cff);
  }
  if (ChangesIdentityGlyphs(font, m_fonts.GetFontsOfDescriptor(font), record.codeCount, record.usedCodes, *program)) {
    if (!font.IsDirty()) ReportFontEvent(m_converter, PDF_M_PDFA_EVNT_NONEMBIDENTITY, font);
    // A face that only goes by the font's name numbers its glyphs otherwise: the text tells better which are meant.
    // That holds also for a dictionary that the conversion has changed already, if only to give it a name in UTF-8.
    if (font["ToUnicode"].IsStream()) shared.sameFont = false;
  }
  const int faceGlyphCount = program->GetNumGlyphs();
  std::unique_ptr<CFontProgram> adapted = AdaptProgram(std::move(program), font, shared.sameFont);
  if (font.IsComposite() && !(nearest.flags & (Substitution::kOtherFont | Substitution::kMultipleMaster))) {
    CheckOwnCIDCoverage(record, DrawnCodesOfDescriptor(record), face.GetName(), *adapted, shared.sameFont);
  }
  if (!font.IsComposite()) {
    // A simple font cannot hold CID-keyed outlines (ISO 32000-1, 9.9): written as a composite font, its codes are
    // the CIDs. The other fonts of the descriptor have the same encoding and come to share the program.
    if (std::unique_ptr<CFontProgram> keyed =
            KeyOutlinesByCodes(*adapted, font, UsedCodesOfDescriptor(record), shared.sameFont)) {
      adapted = std::move(keyed);
      record.toCIDFont = true;
    }
  }
  SetProgramOfFace(shared, std::move(adapted), faceGlyphCount);
}

void CFontEmbedder::Substitute(CFontRef& record, const CNearestFont& nearest, CFontProgram& program,
                               CFontDescRef& shared) {
  CFont& font = record.font;
  const std::u16string& name = font.GetNameW();
  const std::u16string& substitute = nearest.font->GetName();
  // The face of the font's own name has been held to the coverage of the font itself.
  if ((nearest.flags & Substitution::kOtherFont) && !(nearest.flags & kSimulatedStyles)) {
    CheckCoverage(m_converter, record, m_fonts.GetFontsOfDescriptor(font), *nearest.font, program);
  }

  if (auto* trueType = dynamic_cast<CFontProgramTrueType*>(&program); trueType && !font.IsComposite()) {
    // Without a program of its own, the font takes the symbolic state of the substitute, and its codes reach the
    // glyphs that the substitute's state implies: the widths belong to those glyphs.
    const bool symbolic = GetEmbeddedProgram(font) ? record.symbolic : (program.GetFlags() & FontFlag::kSymbolic) != 0;
    const GlyphNames names = symbolic ? GlyphNames() : font.GetEncoding()->GetGlyphNames();
    shared.tailored = trueType->ApplyWidths(name, names, font.GetWidths(), record.usedCodes);
  }
  ZEB::TraceDebug(kConverterComponent,
                  shared.tailored ? "Tailor font %S to font %S." : "Substitute font %S for font %S.", substitute, name);
  shared.sameFont = false;
  shared.simulateBold = (nearest.flags & Substitution::kSimulateBold) != 0;
  m_converter.ReportEvent(PDF_M_PDFA_EVNT_FONTSUBST, {{"font", name}, {"subst", substitute}});
  if (nearest.flags & Substitution::kSimulateItalic) {
    m_converter.ReportEvent(PDF_M_PDFA_EVNT_NOITALICSIM, {{"font", name}, {"subst", substitute}});
  }
}

void CFontEmbedder::AdaptToNewProgram(CFontRef& record) {
  CFont& font = record.font;
  CFontProgram& program = *record.GetProgram();
  font.SetFontFlag(kEffectsOfNewProgram);
  if (font.IsComposite()) {
    if (UsesRotatedGlyphs(record)) ReportFontEvent(m_converter, PDF_M_PDFA_EVNT_NOROTATE, font);
  } else if (IsTrueType(program) ||
             (font.GetFontProgramFormat() == FontFormat::TrueType && LeavesCodesWithoutNames(font))) {
    // A program that was not the font's own selects its glyphs as its own flags say. So does one of Type 1 or CFF
    // outlines for a TrueType font that leaves codes to names it does not have: it finds its glyphs by name, and those
    // codes of a symbolic font would be drawn blank.
    font.SetFontFlag(FontFlagEncodingDefect);
    if (!GetEmbeddedProgram(font)) record.symbolic = (program.GetFlags() & FontFlag::kSymbolic) != 0;
  } else if (DiffersFromStandardEncoding(font)) {
    font.SetFontFlag(FontFlagEncodingDefect);
  }
}

}  // namespace

void ReplaceByInstalledFonts(CFontConverter& fonts) {
  CInstalledFontReplacement replacement(fonts);
  for (CFont* const& font : fonts.GetTextFonts()) {
    const std::span<CFont* const> group = fonts.GetFontsOfDescriptor(*font);
    if (group.empty()) {
      replacement.Replace({&font, 1});
    } else if (group.front() == font) {
      replacement.Replace(group);
    }
  }
}

void EmbedFonts(CFontConverter& fonts) {
  CFontEmbedder embedder(fonts);
  for (CFont* font : fonts.GetTextFonts()) embedder.Embed(*font);
}

}  // namespace PDF
