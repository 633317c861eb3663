// SPDX-License-Identifier: Apache-2.0
#include "stamps/creator/composite_font.h"

#include <algorithm>
#include <array>

#include "base/trace.h"
#include "base/unicode.h"
#include "fonts/formats/encodings/to_unicode.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_builder.h"
#include "fonts/pdf/font_descriptor.h"
#include "fonts/pdf/font_file.h"

namespace PDF {
namespace {

// The Unicode value of every CID that a code of the CMap selects, 0 for the others; nothing if that is unknown.
std::optional<std::vector<char16_t>> GetCIDUnicodes(const CNewFont& plan) {
  // The widths of a font with such a CMap are found from CID to Unicode to glyph, and the last
  // step needs the ranges of the program.
  if (!plan.hasUnicodeRanges) {
    ZEB::TraceError(kCreatorComponent, "Unable to get unicode ranges of font %S.", plan.name);
    return std::nullopt;
  }
  const CCharacterCollection* collection = CCJKTables::FindOrdering(plan.cmap->ordering);
  if (!collection) {
    ZEB::TraceError(kCreatorComponent, "Unable to get Ordering %s.", std::string_view(plan.cmap->ordering));
    return std::nullopt;
  }

  std::vector<char16_t> unicodes;
  const CCMapRanges ranges = plan.cmap->GetRanges();
  for (const CodeRanges list : {ranges.oneByteCIDs, ranges.twoByteCIDs}) {
    for (const CCodeRange& range : list) {
      // The table is as long as the highest CID so far plus one, and the CIDs that are not reached
      // stay 0. The ranges need not be in order: after one that ends at CID 632 the size is 633,
      // and a later one that ends at 100 leaves it so.
      unicodes.resize(std::max<size_t>(unicodes.size(), range.LastValue() + 1));
      for (uint32_t cid = range.value; cid <= range.LastValue(); ++cid) {
        // The predefined CMaps that are asked for are of UCS-2, which reaches the basic plane only.
        const uint32_t unicode = BinarySearchRange(collection->GetSingles(), cid);
        // A greater value does not fit into one char16_t, and its CID stays 0.
        if (unicode <= 0xFFFF) unicodes[cid] = static_cast<char16_t>(unicode);
      }
    }
  }
  return unicodes;
}

// ISO 19005-2, 6.2.11.7.2: neither byte-order mark may be the text of a glyph.
char16_t GetConformingUnicode(char16_t unicode, size_t glyph, ConformanceLevel level) {
  constexpr size_t kPrivateUseCount = 6399;
  // The comparison relies on the order of the enumerators: U and the levels after it forbid the
  // marks.
  const bool isForbidden = level >= ConformanceLevel::U && (unicode == 0xFEFF || unicode == 0xFFFE);
  // The remainder keeps the offset between 0 and 6398 whatever the glyph index is: glyph 7000 gets
  // the base plus 601. Other values pass unchanged, 0 among them.
  return isForbidden ? static_cast<char16_t>(kPrivateUseBaseOfCIDs + glyph % kPrivateUseCount) : unicode;
}

// The glyphs among `wanted` that have no single value and show a character beyond the Basic Multilingual Plane.
std::vector<CSupplementaryText> CollectSupplementaryTexts(const IToUnicode& map, std::span<const char16_t> unicodes,
                                                          std::span<const uint8_t> wanted) {
  std::vector<CSupplementaryText> texts;
  for (size_t glyph = 0; glyph < unicodes.size() && glyph <= UINT16_MAX; ++glyph) {
    // An empty `wanted` stands for all glyphs; otherwise an index beyond its end counts as not
    // wanted.
    if (unicodes[glyph] != 0 || (!wanted.empty() && (glyph >= wanted.size() || !wanted[glyph]))) continue;
    std::array<char16_t, 2> pair{};
    if (map.GetUnicode(static_cast<uint16_t>(glyph), pair) != pair.size()) continue;
    size_t position = 0;
    // Two units can also be two characters. The pair D83D DE00 decodes to 0x1F600 and is kept,
    // while "fi" decodes to 0x66 first and is dropped.
    if (const char32_t codePoint = ZEB::DecodeUtf16({pair.data(), pair.size()}, position); codePoint > UINT16_MAX)
      texts.push_back({static_cast<uint16_t>(glyph), codePoint});
  }
  return texts;
}

// Reads the glyph usage and the Unicode values of the program, so it has to run before the program
// is reduced. The value in the program wins over the one that the font has.
void WriteToUnicode(CFont& font, CFontProgram& program, std::u16string_view name, ConformanceLevel level) {
  const std::span<const uint8_t> used = program.GetGlyphUsage();
  const std::span<const char16_t> ofProgram = program.GetUnicodes();
  const IToUnicode& ofFont = *font.GetOrCreateToUnicode();
  std::vector<char16_t> unicodes(used.size());
  for (size_t glyph = 0; glyph < used.size(); ++glyph) {
    // Unused glyphs keep the value 0. The usage is passed on below as well, so that such a 0 is
    // not taken for a used glyph that lacks a single value.
    if (!used[glyph]) continue;
    const char16_t unicode =
        glyph < ofProgram.size() && ofProgram[glyph] ? ofProgram[glyph] : ofFont.GetSingleUnicode(glyph);
    unicodes[glyph] = GetConformingUnicode(unicode, glyph, level);
  }
  const std::vector<CSupplementaryText> supplementary = CollectSupplementaryTexts(ofFont, unicodes, used);
  // The entry is left out altogether if no used glyph has a known text.
  if (const CCodeRangeMap ranges = CollectUnicodeRanges(unicodes); !ranges.empty() || !supplementary.empty()) {
    font.AddEntry("ToUnicode",
                  CreateToUnicodeCMap(*font.GetFile(), ranges.GetRanges(), name, unicodes.size(), supplementary));
  }
}

// The CIDs that the reduced program still has.
void WriteCIDSet(CFont& font, CFontProgram& program) {
  const std::vector<uint16_t> glyphs = program.GetCodeToGIDMap(program.GetCodeCount(CodeSpace::Glyphs));
  // The CIDs of a TrueType program are its glyph indices, so all of them up to the number of
  // glyphs are set. For other formats the map tells which CIDs lead to a glyph.
  const bool isByIndex = program.GetFormat() == FontFormat::TrueType;
  const size_t count = isByIndex ? program.GetNumGlyphs() : glyphs.size();
  // Rounded up to whole bytes: 10 CIDs need (10 + 7) / 8 = 2.
  std::vector<uint8_t> bits((count + 7) / 8);
  for (size_t cid = 0; cid < count; ++cid) {
    // The first CID of a byte is its highest bit: CID 10 sets 0x80 >> 2 = 0x20 in byte 1. A CID
    // whose glyph index is not below the number of glyphs has no glyph.
    if (isByIndex || glyphs[cid] < program.GetNumGlyphs()) bits[cid / 8] |= 0x80 >> cid % 8;
  }
  const CObjectPtr stream = font.GetFile()->CreateIndirectObject();
  stream.Encode(bits, "FlateDecode");
  font.GetFontDescriptor()->AddEntry("CIDSet", stream);
}

}  // namespace

CFont* CreateCompositeFont(CDocument& document, const CNewFont& plan, const CObjectPtr& descriptor) {
  CFontProgram& program = *plan.program;
  const bool isIdentity = IsIdentityCMap(*plan.cmap);
  // Indexed by CID in both cases, because under an Identity CMap the CID is the glyph index.
  const auto unicodes = isIdentity ? plan.glyphUnicodes : GetCIDUnicodes(plan);
  if (!unicodes) return nullptr;

  const int defaultWidth = GetRoundedWidth(program, 0);
  const CObjectPtr widths =
      MakeCIDWidths(isIdentity ? program.GetNumGlyphs() : unicodes->size(), defaultWidth, [&](size_t cid) {
        // Other CMaps give CIDs that are not glyph indices, so the glyph is looked up by the
        // Unicode value of the CID.
        return GetRoundedWidth(program, isIdentity ? cid : plan.unicodeToGlyph.Lookup((*unicodes)[cid]));
      });
  CFile& file = *document.GetFile();
  const CObjectPtr dictionary = CreateCompositeFont(
      file, program, {plan.name, plan.cmap->name, plan.cmap->ordering, descriptor, defaultWidth, widths});
  if (isIdentity && program.GetFormat() == FontFormat::TrueType)
    dictionary["DescendantFonts"][0].AddEntry("CIDToGIDMap", MakeName("Identity"));
  // A font that will be subset gets this entry from WriteToUnicode, for its used glyphs only. Here
  // every glyph counts, hence the empty usage below.
  if (isIdentity && !plan.subset) {
    CToUnicode supplementary;
    supplementary.SetSupplementaryKeys(plan.supplementaryGlyphs);
    std::vector<char16_t> allGlyphs = *unicodes;
    // The Unicode table may be shorter than the program. The added zeros let the search reach the
    // glyphs beyond its end.
    allGlyphs.resize(std::max<size_t>(allGlyphs.size(), program.GetNumGlyphs()));
    dictionary.AddEntry(
        "ToUnicode", CreateToUnicodeCMap(file, CollectUnicodeRanges(*unicodes).GetRanges(), plan.name, unicodes->size(),
                                         CollectSupplementaryTexts(supplementary, allGlyphs, {})));
  }

  CFont* font = CFont::Create(document, dictionary);
  CToUnicode* map = font ? font->GetOrCreateToUnicode() : nullptr;
  if (!map) return nullptr;
  // The ranges are keyed by glyph index, which is the key of the font only under an Identity CMap.
  // Otherwise the table by CID is used.
  if (isIdentity && plan.hasUnicodeRanges)
    map->SetFromRanges(plan.unicodeToGlyph, plan.glyphToUnicode);
  else
    map->SetFromArray(*unicodes);
  // These keys are glyph indices too.
  if (isIdentity) map->SetSupplementaryKeys(plan.supplementaryGlyphs);
  return font;
}

TFontCompletion CompleteCompositeFont(CFont& font, const CCompliance& compliance) {
  const CObjectPtr descendant = font["DescendantFonts"][0];
  CFontProgram* program = font.GetFontProgramFromDescriptor();
  std::u16string name;
  if (program) {
    name = NameSubset(font, *program);
    descendant.AddEntry("BaseFont", MakeName(name));
    font.AddEntry("BaseFont", MakeName(name + u"-Identity-H"));
  }

  // A program records its usage by glyph index, which serves as the CID below. Without a program
  // the flags of the font itself are taken.
  const std::span<const uint8_t> used = program ? program->GetGlyphUsage() : font.GetUsedFlags();
  // An empty span also ends here, since 0 equals 0.
  if (std::ranges::count(used, 0) == std::ssize(used)) return TFontCompletion::NothingShown;
  descendant.AddEntry(
      "W", MakeCIDWidths(used.size(), descendant["DW"].GetIntegerValue(), [&](size_t cid) -> std::optional<int> {
        // No width is given for an unused CID, so only what was shown takes part in the new array.
        if (!used[cid]) return std::nullopt;
        return program ? GetRoundedWidth(*program, cid) : RoundWidth(font.GetWidth(cid));
      }));
  if (!program) return TFontCompletion::Completed;

  // The order matters: the text of the glyphs is collected from the full program, then the program
  // is cut down, and only then is it written to the file.
  WriteToUnicode(font, *program, name, compliance.level);
  SubsetToUsedGlyphs(*program, FontUse::kByGlyphIndex);
  if (!font.GetFontFileFromDescriptor()->Write(FontUse::kByGlyphIndex, "FlateDecode"))
    return TFontCompletion::ProgramLost;
  // Comes last because the set describes the glyphs that are left after the reduction.
  if (compliance.part == 1) WriteCIDSet(font, *program);
  return TFontCompletion::Completed;
}

}  // namespace PDF
