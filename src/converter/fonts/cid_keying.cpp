// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/cid_keying.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "converter/fonts/code_text.h"
#include "converter/fonts/font_facts.h"
#include "converter/fonts/font_records.h"
#include "converter/fonts/glyph_repair.h"
#include "fonts/pdf/font.h"
#include "fonts/programs/opentype_program.h"
#include "fonts/programs/type1_program.h"

namespace PDF {
namespace {

constexpr uint16_t kNoCID = 0xFFFF;

// By glyph.
using TCharset = std::vector<uint16_t>;

std::unique_ptr<CFontProgramType1C> CopyAsCFF(CFontProgram& program) {
  if (const auto* type1 = dynamic_cast<const CFontProgramType1*>(&program)) {
    return CFontProgramType1C::CreateFromType1(type1->GetType1());
  }
  const CFontProgramType1C* outlines = GetCFFOutlines(program);
  if (!outlines) return nullptr;
  auto copy = std::make_unique<CFontProgramType1C>();
  copy->GetCFF().CopyFrom(outlines->GetCFF());
  // The faces of a collection can share one CFF table, which bears the name of one of them: the copy takes the name
  // of the face whose glyphs it was chosen for.
  if (outlines != &program) {
    const std::u16string name = program.GetFontName();
    if (!name.empty() && name != copy->GetFontName()) copy->SetFontName(name);
  }
  return copy;
}

void SetCharset(CFontProgramType1C& program, TCharset charset) {
  CFF::CDictionary& font = program.GetCFF().GetFont();
  font.m_cid.count = std::ranges::max(charset) + 1;
  font.m_charset = std::move(charset);
  program.DropCaches();
}

// Leaves .notdef and one glyph for each CID that has one. CIDs of the same character get a glyph each.
void ArrangeGlyphsByCID(CFontProgramType1C& program, std::span<const char16_t> unicodes,
                        const CCodeRangeMap& glyphsByUnicode) {
  CFF::CDictionary& font = program.GetCFF().GetFont();
  std::vector<uint32_t> sources = {0};
  TCharset charset = {0};
  for (uint16_t cid = 1; cid < std::min<size_t>(unicodes.size(), kNoCID); ++cid) {
    const uint32_t glyph = unicodes[cid] != 0 ? glyphsByUnicode.Lookup(unicodes[cid]) : kNoCode;
    if (glyph >= font.GetGlyphCount()) continue;
    sources.push_back(glyph);
    charset.push_back(cid);
  }

  const CFF::CIndex charStrings = font.m_charStrings;
  const std::vector<uint8_t> fontDicts = font.m_fdSelect;
  font.SetGlyphCount(sources.size());
  for (size_t glyph = 0; glyph < sources.size(); ++glyph) {
    font.m_charStrings[glyph] = charStrings[sources[glyph]];
    font.m_fdSelect[glyph] = fontDicts[sources[glyph]];
  }
  SetCharset(program, std::move(charset));
}

// Where several CIDs lead to one glyph, a used one gets it. Nothing if two used ones do.
std::optional<TCharset> InvertMaps(std::span<CFont* const> fonts, const std::vector<bool>& isUsed, size_t glyphCount) {
  TCharset charset(glyphCount, kNoCID);
  for (CFont* font : fonts) {
    const std::span<const uint16_t> glyphs = font->GetCodeToGIDMap();
    for (uint16_t cid = 0; cid < std::min<size_t>(font->GetFontRef()->codeCount, kNoCID); ++cid) {
      const uint16_t glyph = cid < glyphs.size() ? glyphs[cid] : cid;
      if (glyph == kNoGlyph) continue;
      // An unused CID may lead beyond the glyphs, as the CIDs of an identity map do beyond those of a CID-keyed
      // program, whose count of codes is its count of CIDs.
      if (glyph >= glyphCount && isUsed[cid]) return std::nullopt;
      // A CID that the program lacks shows .notdef all the same.
      if (glyph == 0 || cid == 0 || glyph >= glyphCount) continue;
      uint16_t& owner = charset[glyph];
      if (owner != kNoCID && owner != cid && isUsed[cid] && isUsed[owner]) return std::nullopt;
      if (owner == kNoCID || isUsed[cid]) owner = cid;
    }
  }
  charset.front() = 0;
  return charset;
}

// Gives the remaining glyphs CIDs that nothing else has or shows; false if those run out.
bool CompleteCharset(TCharset& charset, std::vector<bool> isTaken) {
  for (const uint16_t cid : charset) isTaken[cid] = true;
  uint16_t next = 1;
  for (uint16_t& cid : charset) {
    if (cid != kNoCID) continue;
    while (next < kNoCID && isTaken[next]) ++next;
    if (next == kNoCID) return false;
    cid = next++;
  }
  return true;
}

struct CCIDZeroMove {
  CFont* font;
  uint16_t cid;
};

// A CID-keyed program keeps CID 0 for .notdef, so that a font whose CID 0 shows another glyph has to show it under the
// CID that the glyph gets. Nothing if such a font cannot, its codes not being CIDs.
std::optional<std::vector<CCIDZeroMove>> FindMovesOfCIDZero(std::span<CFont* const> fonts, const TCharset& charset) {
  std::vector<CCIDZeroMove> moves;
  for (CFont* font : fonts) {
    const std::span<const uint16_t> glyphs = font->GetCodeToGIDMap();
    const uint16_t glyph = glyphs.empty() ? 0 : glyphs.front();
    if (glyph == 0 || glyph >= charset.size() || !font->GetFontRef()->IsUsed(0)) continue;
    if (!IsIdentityEncoding(*GetOutputEncoding(*font))) return std::nullopt;
    moves.push_back({font, charset[glyph]});
  }
  return moves;
}

bool IsIdentity(const TCharset& charset) {
  size_t glyph = 0;
  return std::ranges::all_of(charset, [&glyph](uint16_t cid) { return cid == glyph++; });
}

bool StoreCharset(CFontDescRef& shared, const TCharset& charset) {
  CFontProgramType1C* outlines = GetCFFOutlines(*shared.program);
  // Name-keyed outlines are keyed even by an identity: their charset holds names, which ISO 32000-1, 9.7.4.2 would
  // have a reader take for CIDs.
  if (!outlines) return IsIdentity(charset);
  if (outlines->IsCIDKeyed() && outlines->GetCFF().GetFont().m_charset == charset) return true;
  outlines->ConvertToCIDKeyed();
  SetCharset(*outlines, charset);
  shared.program->DropCaches();
  shared.programChanged = true;
  return true;
}

}  // namespace

CFontProgramType1C* GetCFFOutlines(CFontProgram& program) {
  auto* openType = dynamic_cast<CFontProgramOpenType*>(&program);
  if (openType) return openType->HasCFFOutlines() ? &openType->GetCFFProgram() : nullptr;
  return dynamic_cast<CFontProgramType1C*>(&program);
}

const IToUnicode& GetGlyphMeanings(CFont& font, bool sameFont) {
  // Without a character collection, the CIDs of a font that was not embedded are glyph indexes of that very font. The
  // codes of a simple font whose encoding tells no character, as that of a symbolic font without program, are told
  // by its text alone.
  const bool collectionDecides =
      !GetEmbeddedProgram(font) && ((sameFont && font.IsComposite()) || font.GetEncoding()->HasMappings());
  return collectionDecides ? *font.GetEncoding() : *font.GetToUnicode();
}

namespace {

// Whether every used code whose character the font tells finds a glyph. Without used flags every code counts.
bool CoversUsedCodes(std::span<const uint8_t> used, std::span<const char16_t> unicodes,
                     const CCodeRangeMap& glyphsByUnicode, size_t glyphCount) {
  for (size_t code = 1; code < unicodes.size(); ++code) {
    if ((!used.empty() && (code >= used.size() || !used[code])) || unicodes[code] == 0 || unicodes[code] == u' ')
      continue;
    if (glyphsByUnicode.Lookup(unicodes[code]) >= glyphCount) return false;
  }
  return true;
}

// Keys the outlines by the font's codes: each code becomes the CID of the glyph that its character has. Without
// characters the glyph indexes are the CIDs. With `covered`, nothing unless each code it marks gets a glyph.
std::unique_ptr<CFontProgram> KeyByCodes(CFontProgram& program, std::unique_ptr<CFontProgramType1C> cff, CFont& font,
                                         size_t count, bool sameFont, const std::vector<uint8_t>* covered) {
  // The cmap of an OpenType font is not copied, and a converted Type 1 font may have its glyphs in another order.
  CFontProgram& mapper = dynamic_cast<CFontProgramOpenType*>(&program) ? program : *cff;
  const IToUnicode& meanings = GetGlyphMeanings(font, sameFont);
  std::vector<char16_t> unicodes(count);
  CCodeRangeMap glyphsByUnicode;
  CCodeRangeMap unicodesByGlyph;
  const bool hasMeanings = meanings.HasMappings() && GetCodeUnicodes(meanings, unicodes) &&
                           mapper.GetUnicodeRanges(glyphsByUnicode, unicodesByGlyph);
  if (hasMeanings) {
    glyphsByUnicode.SortByFirst();
    glyphsByUnicode.Normalize();
  }
  if (covered && !(hasMeanings && CoversUsedCodes(*covered, unicodes, glyphsByUnicode, cff->GetNumGlyphs()))) {
    return nullptr;
  }
  cff->ConvertToCIDKeyed();
  if (hasMeanings) {
    ArrangeGlyphsByCID(*cff, unicodes, glyphsByUnicode);
  } else {
    TCharset identity(cff->GetNumGlyphs());
    std::iota(identity.begin(), identity.end(), 0);
    SetCharset(*cff, std::move(identity));
  }
  return cff;
}

}  // namespace

std::unique_ptr<CFontProgram> LoadAsCIDKeyedCFF(CFontProgram& program, CFont& font, size_t count, bool sameFont) {
  std::unique_ptr<CFontProgramType1C> cff = CopyAsCFF(program);
  if (!cff || cff->GetNumGlyphs() == 0) return nullptr;
  if (!font.IsComposite()) return cff->IsCIDKeyed() ? nullptr : std::move(cff);
  return KeyByCodes(program, std::move(cff), font, count, sameFont, nullptr);
}

std::unique_ptr<CFontProgram> KeyOutlinesByCodes(CFontProgram& program, CFont& font, const std::vector<uint8_t>& used,
                                                 bool sameFont) {
  CFontProgramType1C* outlines = GetCFFOutlines(program);
  if (!outlines || !outlines->IsCIDKeyed() || outlines->GetNumGlyphs() == 0) return nullptr;
  std::unique_ptr<CFontProgramType1C> cff = CopyAsCFF(program);
  if (!cff) return nullptr;
  std::unique_ptr<CFontProgram> keyed = KeyByCodes(program, std::move(cff), font, font.GetCodeCount(), sameFont, &used);
  // Only .notdef: no code reaches a glyph of the program.
  return keyed && keyed->GetNumGlyphs() > 1 ? std::move(keyed) : nullptr;
}

bool NormalizeCIDToGIDMap(CFontRef& record) {
  CFontDescRef& shared = *record.descRef;
  if (shared.cidToGIDState != TCIDToGIDState::NotDone) return shared.cidToGIDState == TCIDToGIDState::Normalized;
  shared.cidToGIDState = TCIDToGIDState::Failed;
  if (shared.program->GetNumGlyphs() == 0 || !std::ranges::all_of(shared.fonts, &CFont::IsComposite)) return false;

  std::vector<bool> isUsed(kNoCID + 1);
  for (const CFont* font : shared.fonts) {
    const CFontRef& user = *font->GetFontRef();
    for (size_t cid = 0; cid < std::min(user.codeCount, isUsed.size()); ++cid)
      isUsed[cid] = isUsed[cid] || user.IsUsed(cid);
  }
  std::optional<TCharset> charset = InvertMaps(shared.fonts, isUsed, shared.program->GetNumGlyphs());
  if (!charset || !CompleteCharset(*charset, isUsed)) return false;
  std::optional<std::vector<CCIDZeroMove>> moves = FindMovesOfCIDZero(shared.fonts, *charset);
  if (!moves || !StoreCharset(shared, *charset)) return false;
  for (const auto& [font, cid] : *moves) {
    font->GetFontRef()->Grow(size_t{cid} + 1);
    MoveCodeZero(*font->GetFontRef(), cid);
  }

  size_t cidCount = 0;
  for (const CFont* font : shared.fonts) cidCount = std::max(cidCount, font->GetFontRef()->codeCount);
  std::vector<uint16_t> glyphs(cidCount, kNoGlyph);
  for (size_t glyph = 0; glyph < charset->size(); ++glyph) {
    if ((*charset)[glyph] < cidCount) glyphs[(*charset)[glyph]] = static_cast<uint16_t>(glyph);
  }
  for (const CFont* font : shared.fonts) font->GetFontRef()->SetCodeToGlyph(glyphs);
  shared.cidToGIDState = TCIDToGIDState::Normalized;
  return true;
}

}  // namespace PDF
