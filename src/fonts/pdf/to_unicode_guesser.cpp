// SPDX-License-Identifier: Apache-2.0
#include "fonts/pdf/to_unicode_guesser.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "fonts/formats/encodings/difference_encoding.h"
#include "fonts/formats/encodings/glyph_list.h"
#include "fonts/formats/encodings/intrinsic_encoding.h"
#include "fonts/installed/installed_font_collection.h"
#include "fonts/installed/library.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_store.h"
#include "fonts/pdf/glyph_name_guesser.h"
#include "fonts/programs/truetype_program.h"

namespace PDF {
namespace {

constexpr char16_t kLastPrivateUseCharacter = 0xF8FF;

constexpr bool IsPrivateUse(char16_t unicode) {
  return unicode >= kPrivateUseBaseOfCIDs && unicode <= kLastPrivateUseCharacter;
}

// The installed program that has the font's name and, if one is embedded, its format.
CFontProgram* FindInstalledTwin(CFont& font) {
  const CInstalledFont* face =
      CLibrary::GetInstance().GetInstalledFontCollection().FindExactFont(font.GetUntaggedNameW());
  if (!face) return nullptr;
  const CFontProgram* embedded = font.GetFontProgramFromDescriptor();
  CFontProgram* installed = font.GetStore().GetInstalledProgram(*face);
  return installed && (!embedded || embedded->GetFormat() == installed->GetFormat()) ? installed : nullptr;
}

// Whether the codes of a symbolic simple font reach the glyphs of the program through its symbol cmap.
bool LooksCodesUpInSymbolCMap(const CFontProgram* program) {
  const auto* trueType = dynamic_cast<const CFontProgramTrueType*>(program);
  const int index = trueType ? trueType->FindPrimaryCMap(true) : CFontProgramTrueType::kNoCMap;
  return index != CFontProgramTrueType::kNoCMap && trueType->GetTTF().cmap.subtables[index].Is(TTF::kWindowsSymbol);
}

// The TrueType program that knows the letters of its glyphs from its Macintosh cmap alone; null for any other.
const CFontProgramTrueType* GetProgramLetteredByMacintoshCMap(const CFontProgram* program) {
  const auto* trueType = dynamic_cast<const CFontProgramTrueType*>(program);
  const bool macintoshOnly = trueType && trueType->FindCMap(TTF::kWindowsUnicode) == CFontProgramTrueType::kNoCMap &&
                             trueType->FindCMap(TTF::kWindowsSymbol) == CFontProgramTrueType::kNoCMap &&
                             trueType->FindCMap(TTF::kMacRoman) != CFontProgramTrueType::kNoCMap;
  return macintoshOnly ? trueType : nullptr;
}

// A Macintosh cmap gives each glyph the letter of Mac OS Roman at its code, but a subset may put its glyphs at codes of
// other letters ("Ecaron" at the code of Adieresis): a simple font shows them by those codes, and the cmap of a
// CIDFont's program reaches no glyph at all. Where the post table names the glyphs itself, the glyph that a code shows
// is the letter of its name, read by Adobe's glyph naming ("uni011A"), as readers that take the names have it.
void TakeLettersOfOwnGlyphNames(CFont& font, std::span<const uint16_t> glyphs, std::vector<char16_t>& unicodes) {
  const CFontProgramTrueType* program = GetProgramLetteredByMacintoshCMap(font.GetFontProgramFromDescriptor());
  if (!program) return;
  const TTF::CPost& post = program->GetTTF().post;
  if (!post.HasHeader() || !post.HasNameIndex()) return;
  for (size_t code = 0; code < unicodes.size(); ++code) {
    const size_t glyph = code < glyphs.size() ? glyphs[code] : code;
    if (const char16_t named = CGlyphList::GetCharacterOfName(post.GetGlyphName(glyph))) unicodes[code] = named;
  }
}

// A twin without the symbol cmap through which the embedded program of a simple font takes its codes finds them in
// another cmap, and so other letters: its Macintosh cmap puts Egrave where the font shows eacute.
bool LooksCodesUpInAnotherCMap(CFont& font, const CFontProgram& installed) {
  return !font.IsComposite() && LooksCodesUpInSymbolCMap(font.GetFontProgramFromDescriptor()) &&
         !LooksCodesUpInSymbolCMap(&installed);
}

// Empty if the codes are the glyph indexes.
std::vector<uint16_t> GetGlyphsOfCodes(CFont& font, CFontProgram& installed) {
  if (!font.IsComposite() || font.GetFontProgramFormat() != FontFormat::TrueType) {
    return font.MapCodesToGlyphs(installed, font.GetCodeCount());
  }
  const std::span<const uint16_t> glyphs = font.GetCodeToGIDMap();
  return {glyphs.begin(), glyphs.end()};
}

// The Unicode value of the glyph that each code reaches (the code itself without map), 0 where none.
std::vector<char16_t> GetUnicodesOfCodes(size_t codeCount, std::span<const uint16_t> glyphs,
                                         std::span<const char16_t> glyphUnicodes) {
  std::vector<char16_t> unicodes(codeCount);
  for (size_t code = 0; code < unicodes.size(); ++code) {
    const size_t glyph = code < glyphs.size() ? glyphs[code] : code;
    if (glyph < glyphUnicodes.size()) unicodes[code] = glyphUnicodes[glyph];
  }
  return unicodes;
}

// The CIDs of a composite font over a TrueType program are glyph indexes of its embedded program. Where that program
// knows no letter to compare the twin's with, a twin of another glyph count, such as the whole font of which the
// program is a subset, cannot be shown to number the same glyphs, and its letters would be those of other glyphs.
bool MayNumberOtherGlyphs(CFont& font, const CFontProgram& installed) {
  CFontProgram* embedded = font.GetFontProgramFromDescriptor();
  return font.IsComposite() && font.GetFontProgramFormat() == FontFormat::TrueType && embedded &&
         embedded->GetUnicodes().empty() && embedded->GetNumGlyphs() != installed.GetNumGlyphs();
}

}  // namespace

std::unique_ptr<CToUnicodeGuesser> CToUnicodeGuesser::Create(CFont& font) {
  const CEncoding* encoding = font.GetEncoding();
  if (!encoding) return nullptr;
  auto guesser = std::make_unique<CToUnicodeGuesser>(*font.GetToUnicode(), *encoding);
  if (font.IsComposite()) {
    guesser->GuessForCompositeFont(font);
  } else {
    guesser->GuessForSimpleFont(font);
  }
  if (guesser->GetSingleRanges().empty()) return nullptr;
  return guesser;
}

void CToUnicodeGuesser::GuessForSimpleFont(CFont& font) {
  std::vector<CUnicodeGuess> named;
  if (const auto* differences = dynamic_cast<const CDifferenceEncoding*>(font.GetEncoding())) {
    named = GuessUnicodesFromGlyphNames(font, differences->GetBaseEncoding());
  } else if (dynamic_cast<const CIntrinsicEncoding*>(font.GetEncoding())) {
    named = GuessUnicodesFromGlyphNames(font, nullptr);
  }
  if (font.GetFontProgramFormat() == FontFormat::TrueType && font.IsSymbolicCached()) {
    GuessFromOwnProgramThenInstalledFont(font, named);
  } else {
    for (const auto [code, unicode] : named) SetUnicode(code, unicode);
  }
  FillFromPrivateUseArea(kPrivateUseBaseOfBytes, UINT8_MAX);
}

void CToUnicodeGuesser::GuessForCompositeFont(CFont& font) {
  const CEncoding& cmap = *font.GetEncoding();
  if (!cmap.IsIdentity() || cmap.GetOrdering() != kIdentityOrdering) return;
  GuessFromOwnProgramThenInstalledFont(font);
  FillFromPrivateUseArea(kPrivateUseBaseOfCIDs, kLastPrivateUseCharacter - kPrivateUseBaseOfCIDs);
}

// The codes of a symbolic TrueType font reach their glyphs by its own cmap, and the cmap of an installed font of the
// same name may lead a code to another glyph (a Macintosh cmap puts Egrave where the font's own cmap has eacute); the
// CIDs of a composite font over a TrueType or a name-keyed CFF program are glyph indexes of that program, which a
// subset numbers anew. So the letters that the embedded program knows for its glyphs answer first, and the installed
// font only for the codes whose glyph the program names nothing, and only where it gives every other code the letter
// that the program gives it: one that differs once shows that its codes reach other glyphs. The letters that the
// glyph names of the encoding give come before both; a name that gives none leaves the other codes to the program,
// which readers take them from.
void CToUnicodeGuesser::GuessFromOwnProgramThenInstalledFont(CFont& font, std::span<const CUnicodeGuess> named) {
  std::vector<char16_t> unicodes = GetUnicodesFromEmbeddedProgram(font);
  const std::vector<char16_t> installed = GetUnicodesFromInstalledFont(font);
  const auto agrees = [](char16_t own, char16_t twin) { return own == 0 || own == twin; };
  if (unicodes.empty()) {
    unicodes = installed;
  } else if (!installed.empty() && std::ranges::equal(unicodes, installed, agrees)) {
    std::ranges::transform(unicodes, installed, unicodes.begin(),
                           [](char16_t own, char16_t twin) { return own ? own : twin; });
  }
  for (const auto [code, unicode] : named) {
    if (code >= unicodes.size()) unicodes.resize(code + 1);
    unicodes[code] = unicode;
  }
  SetFromArray(unicodes);
}

// One value for each code, 0 where none; empty without an installed twin that knows the Unicode of its glyphs.
std::vector<char16_t> CToUnicodeGuesser::GetUnicodesFromInstalledFont(CFont& font) {
  CFontProgram* installed = FindInstalledTwin(font);
  if (!installed || installed->GetUnicodes().empty() || LooksCodesUpInAnotherCMap(font, *installed) ||
      MayNumberOtherGlyphs(font, *installed)) {
    return {};
  }
  return GetUnicodesOfCodes(font.GetCodeCount(), GetGlyphsOfCodes(font, *installed), installed->GetUnicodes());
}

// What the embedded program knows of its letters: by its cmaps or by the names of its glyphs. Values from
// the private use area are no letters and stay unguessed. One value for each code, or empty.
std::vector<char16_t> CToUnicodeGuesser::GetUnicodesFromEmbeddedProgram(CFont& font) {
  CFontProgram* program = font.GetFontProgramFromDescriptor();
  if (!program || program->GetUnicodes().empty()) return {};
  // Without a map the CIDs of a composite font are the glyph indexes; the codes of a simple one reach none.
  const std::span<const uint16_t> glyphs = font.GetCodeToGIDMap();
  if (glyphs.empty() && !font.IsComposite()) return {};
  std::vector<char16_t> unicodes = GetUnicodesOfCodes(font.GetCodeCount(), glyphs, program->GetUnicodes());
  TakeLettersOfOwnGlyphNames(font, glyphs, unicodes);
  std::ranges::replace_if(unicodes, IsPrivateUse, char16_t{0});
  return unicodes;
}

void CToUnicodeGuesser::FillFromPrivateUseArea(char16_t base, uint16_t lastCode) {
  CCodeRangeMap filled;
  filled.Append(0, lastCode, base);
  for (const CCodeRange& guess : GetSingleRanges()) {
    filled.AddRange(guess.first, guess.last, guess.value, CCodeRangeMap::TOverlaps::eResolve);
  }
  SetFromRanges({}, std::move(filled));
}

bool CToUnicodeGuesser::HasMappings() const {
  const auto isGuess = [](const CCodeRange& range) { return !IsPrivateUseStandIn(range.first, range.value); };
  return m_fontMap.HasMappings() || HasSequences() || std::ranges::any_of(GetSingleRanges(), isGuess);
}

size_t CToUnicodeGuesser::GetUnicode(uint16_t code, std::span<char16_t> text) const {
  const size_t length = m_fontMap.GetUnicode(code, text);
  return length != 0 ? length : CToUnicode::GetUnicode(code, text);
}

bool CToUnicodeGuesser::GetUnicodes(std::span<char16_t> unicodes) const {
  if (!m_fontMap.GetUnicodes(unicodes)) return CToUnicode::GetUnicodes(unicodes);
  std::vector<char16_t> guesses(unicodes.size());
  CToUnicode::GetUnicodes(guesses);
  std::ranges::transform(unicodes, guesses, unicodes.begin(),
                         [](char16_t own, char16_t guess) { return own ? own : guess; });
  return true;
}

UnicodeRangeBits CToUnicodeGuesser::GetUnicodeRanges() const {
  UnicodeRangeBits bits = m_fontMap.GetUnicodeRanges();
  std::ranges::transform(bits, CToUnicode::GetUnicodeRanges(), bits.begin(), std::bit_or());
  return bits;
}

uint32_t CToUnicodeGuesser::GetCode(char16_t unicode) const {
  const uint32_t code = m_fontMap.GetCode(unicode);
  return code != kNoCode ? code : CToUnicode::GetCode(unicode);
}

}  // namespace PDF
