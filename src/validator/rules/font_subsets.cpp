// SPDX-License-Identifier: Apache-2.0
// The lists of the glyphs of a program: CIDSet and CharSet (ISO 19005-1, 6.3.5; ISO 19005-2, 6.2.11.4.2).
#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "fonts/formats/postscript/scanner.h"
#include "fonts/pdf/cid_font.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_descriptor.h"
#include "validator/rules/subset_tag.h"
#include "validator/validator.h"

namespace PDF {
namespace {

constexpr std::string_view kNotdef = ".notdef";

bool IsUsed(CFont& font, size_t code) {
  const std::span<const uint8_t> used = font.GetUsedFlags();
  return code < used.size() && used[code];
}

struct CCIDFacts {
  bool isUsed = false;
  bool hasGlyph = false;
  bool hasOwnGlyph = false;  // Other than .notdef.
  bool isStored = false;     // A CIDToGIDMap stream leads it to a glyph of the program.
  bool lacksAGlyph = false;  // One of the fonts leads it to no glyph of the program.
};

// What any of the fonts says of each CID. A CIDToGIDMap stream tells which CIDs the program holds: those it leads to a
// glyph, and no CID past its end or whose index lies beyond the program.
std::vector<CCIDFacts> GatherCIDs(std::span<CFont* const> fonts, const CFontProgram& program) {
  const int glyphCount = program.GetNumGlyphs();
  size_t largestCount = 0;
  for (CFont* font : fonts) largestCount = std::max(largestCount, font->GetCodeCount());
  std::vector<CCIDFacts> cids(largestCount);
  for (CFont* font : fonts) {
    const size_t count = font->GetCodeCount();
    const std::span<const uint16_t> glyphs = font->GetCodeToGIDMap();
    const std::optional<std::vector<uint16_t>> stored = ReadStoredGlyphs(*font, &program);
    for (size_t cid = 0; cid < largestCount; ++cid) {
      const size_t glyph = cid < glyphs.size() ? glyphs[cid] : cid;
      const bool isOffMap = stored && (cid >= stored->size() || std::cmp_greater_equal((*stored)[cid], glyphCount));
      const bool hasGlyph = cid < count && std::cmp_less(glyph, glyphCount) && !isOffMap;
      cids[cid].lacksAGlyph |= !hasGlyph;
      if (cid < count) cids[cid].isUsed |= IsUsed(*font, cid);
      if (!hasGlyph) continue;
      cids[cid].hasGlyph = true;
      cids[cid].hasOwnGlyph |= glyph != 0;
      cids[cid].isStored |= stored.has_value();
    }
  }
  return cids;
}

// One bit for each CID there can be.
constexpr size_t kMaxCIDSetBytes = (size_t{UINT16_MAX} + 1) / 8;

// At least the bits of `count` CIDs, and those of every CID the stream holds; bits beyond its end are 0.
std::vector<uint8_t> ReadBits(const CObjectPtr& stream, size_t count) {
  std::vector<uint8_t> bytes(std::max((count + 7) / 8, kMaxCIDSetBytes));
  if (const ZEB::CStreamPtr data = stream.GetDecodedStream(); ZEB::IsUsable(data) && data->Reset()) {
    data->ReadBlock(std::span(bytes));
  }
  return bytes;
}

// Each name with whether the program has been seen to have such a glyph.
using TCharSet = std::map<std::string, bool, std::less<>>;

TCharSet ParseCharSet(std::string_view text) {
  TCharSet names;
  PS::CScanner scanner(ZEB::AsBytes(text));
  while (scanner.NextToken()) {
    if (scanner.GetKind() == PS::Token::LiteralName) names.emplace(scanner.GetName(), false);
  }
  return names;
}

CFont* FindFontThatShows(std::span<CFont* const> fonts, std::string_view glyphName) {
  for (CFont* font : fonts) {
    const CEncoding* encoding = font->GetEncoding();
    if (encoding && IsUsed(*font, encoding->GetCodeByName(glyphName))) return font;
  }
  return nullptr;
}

}  // namespace

void CValidator::CheckSubsetLists(CFontDescriptor& descriptor, std::span<CFont* const> fonts) {
  // Fonts that share a descriptor object are all simple or all composite.
  const bool isComposite = fonts.front()->IsComposite();
  const CObjectPtr list = descriptor[isComposite ? "CIDSet" : "CharSet"];
  if (isComposite ? !list.IsStream() : !list.IsString()) return;
  const bool isSubset = HasSubsetTag(descriptor["FontName"]) ||
                        std::ranges::any_of(fonts, [](const CFont* font) { return HasTaggedBaseFont(*font); });
  // ISO 19005-2 and -3, 6.2.11.4.2 ask it of every CharSet and CIDSet present, and ISO 19005-1, 6.3.5 of those of
  // subsets.
  const bool isEveryList = m_compliance.isPdfA && m_compliance.part >= 2;
  CFontProgram* program = descriptor.GetFontProgram(fonts.front());
  if (!(isSubset || isEveryList) || !program) return;

  const CObjectNumberGuard number(m_objectNumber, descriptor);
  const CFontDescriptorContextDescription description(m_contexts);
  if (isComposite) {
    CheckCIDSet(list, *program, fonts);
  } else if (program->GetFormat() != FontFormat::TrueType) {
    CheckCharSet(list.GetStringValue(), *program, fonts);
  }
}

void CValidator::CheckCIDSet(const CObjectPtr& stream, CFontProgram& program, std::span<CFont* const> fonts) {
  const std::vector<CCIDFacts> cids = GatherCIDs(fonts, program);
  const std::vector<uint8_t> bits = ReadBits(stream, cids.size());
  // ISO 19005-2, 6.2.11.4.2: the set lists every CID present, used or not. A CID-keyed CFF program and a CIDToGIDMap
  // stream tell which are. So, from PDF/A-2 on, do the glyph numbers of a TrueType program and of a CFF program without
  // CIDFont operators, whose CIDs they are (ISO 32000-1, 9.7.4.2): each is a glyph present, with outlines or without,
  // as that of a space has none, also where a subset keeps the numbers of the glyphs that it dropped (veraPDF reports
  // 6.2.11.4.2-2 for a TrueType program). PDF/A-1 asks only for the glyphs of a subset, which such numbers do not
  // tell. CID 0 is present wherever it leads to a glyph: to .notdef, which every program holds, where nothing else.
  const bool isCFF = program.GetFormat() == FontFormat::CFF;
  const bool isCIDKeyedCFF = isCFF && program.IsCIDKeyed();
  const bool isNumbered = program.GetFormat() == FontFormat::TrueType || (isCFF && !isCIDKeyedCFF);
  const bool mustListAll = m_compliance.isPdfA && (isCIDKeyedCFF || (m_compliance.part >= 2 && isNumbered));
  // No font shows a CID past its count, and the set may list no such CID. The set describes the program of each font
  // that shares it (ISO 19005-1, 6.3.5; ISO 19005-2, 6.2.11.4.2), so it may list no CID that one of them leaves
  // without a glyph. It identifies "all CIDs which are present" in the program, and a CID that the text shows is not
  // one of them where the program lacks it: a CID-keyed CFF program leads every CID absent from its charset to
  // .notdef, the glyph of CID 0 alone.
  for (size_t cid = 0; cid < bits.size() * CHAR_BIT; ++cid) {
    // Past the CIDs of the fonts only a CID that the set lists is reported, so its bytes of zeros are passed whole.
    if (cid >= cids.size() && cid % CHAR_BIT == 0 && bits[cid / CHAR_BIT] == 0) {
      cid += CHAR_BIT - 1;
      continue;
    }
    const bool isListed = (bits[cid / CHAR_BIT] >> (CHAR_BIT - 1 - cid % CHAR_BIT) & 1) != 0;
    const CCIDFacts facts = cid < cids.size() ? cids[cid] : CCIDFacts{};
    const bool isHeld = cid != 0 && isCIDKeyedCFF ? facts.hasOwnGlyph : facts.hasGlyph;
    const bool isPresent = cid == 0 || mustListAll ? isHeld : facts.isStored;
    const bool isNeeded = isHeld && (facts.isUsed || (m_compliance.isPdfA && isPresent));
    const bool mayBeListed = facts.hasGlyph && !(m_compliance.isPdfA && facts.lacksAGlyph);
    if (isListed ? mayBeListed : !isNeeded) continue;
    for (CFont* font : fonts) font->SetFontFlag(FontFlagTaggedCIDFont);
    Report(PDF_W_CIDSETVAL, TIssue::Fonts,
           {{"cid", cid}, {"font", fonts.front()->GetNameW()}, {"v1", int{isListed}}, {"v2", int{!isListed}}});
  }
}

void CValidator::CheckCharSet(std::string_view charSet, CFontProgram& program, std::span<CFont* const> fonts) {
  const auto report = [&](uint32_t code, CFont& named, std::string_view glyph) {
    for (CFont* font : fonts) font->SetFontFlag(FontFlagTaggedSimpleFont);
    Report(code, TIssue::Fonts, {{"font", named.GetNameW()}, {"name", glyph}});
  };
  const GlyphNames glyphs = program.GetGlyphNames();
  if (glyphs.empty()) return;

  TCharSet listed = ParseCharSet(charSet);
  for (const std::string_view glyph : glyphs) {
    if (glyph.empty() || glyph == kNotdef) continue;
    if (const auto entry = listed.find(glyph); entry != listed.end()) {
      entry->second = true;
    } else if (CFont* font = FindFontThatShows(fonts, glyph); font || m_compliance.isPdfA) {
      report(PDF_W_CHARSETM, font ? *font : *fonts.front(), glyph);
    }
  }
  // PDF/A-1 only asks that no name be missing.
  if (m_compliance.part == 1) return;
  for (const auto& [name, isInProgram] : listed) {
    if (!isInProgram && name != kNotdef) report(PDF_W_CHARSETE, *fonts.front(), name);
  }
}

}  // namespace PDF
