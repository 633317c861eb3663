// SPDX-License-Identifier: Apache-2.0
#include "stamps/creator/new_font.h"

#include "base/unicode.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_builder.h"
#include "fonts/pdf/font_descriptor.h"
#include "fonts/programs/opentype_program.h"
#include "fonts/programs/type1_program.h"
#include "fonts/programs/type1c_program.h"

namespace PDF {
namespace {

// Type 1 and TrueType have keys of their own in the descriptor; the remaining formats share
// FontFile3.
std::string_view GetFontFileKey(FontFormat format) {
  return format == FontFormat::Type1 ? "FontFile" : format == FontFormat::TrueType ? "FontFile2" : "FontFile3";
}

// Leaves a bare program, which is CID-keyed if that is wanted and can be.
bool LoadProgram(CNewFont& font, ZEB::IByteStream& data, std::u16string_view faceName) {
  // The steps that follow replace the program up to three times, so whatever is wanted from the
  // form with a cmap has to be read in between.
  font.program = CFontProgram::Create(data, faceName);
  if (!font.program) return false;
  // A simple font would reach only the glyphs of WinAnsiEncoding; in the Compact Font Format the program can be
  // CID-keyed and show every glyph that it has.
  if (const auto* type1 = dynamic_cast<const CFontProgramType1*>(font.program.get()); type1 && font.cmap) {
    // If the conversion fails, the Type 1 program stays in place.
    if (auto cff = CFontProgramType1C::CreateFromType1(type1->GetType1())) font.program = std::move(cff);
  }
  // Must precede the reading of the Unicode values and ranges below, which would otherwise come
  // from the unrepaired table.
  font.program->RepairCMap();
  font.name = font.program->GetFontName();
  const std::span<const char16_t> unicodes = font.program->GetUnicodes();
  // Copied, since the span belongs to a program that may be replaced a few lines further on.
  font.glyphUnicodes.assign(unicodes.begin(), unicodes.end());
  font.hasUnicodeRanges = font.program->GetUnicodeRanges(font.unicodeToGlyph, font.glyphToUnicode);
  font.supplementaryGlyphs = font.program->GetSupplementaryGlyphs();

  if (auto* wrapper = dynamic_cast<CFontProgramOpenType*>(font.program.get()))
    font.program = wrapper->CreateStandaloneProgram();
  // Checked after the wrapper is gone, as the program inside it may be in the Compact Font Format.
  // A null program passes the cast as null and is reported by the return value.
  if (auto* cff = dynamic_cast<CFontProgramType1C*>(font.program.get()); cff && font.cmap) cff->ConvertToCIDKeyed();
  return font.program != nullptr;
}

}  // namespace

std::optional<CNewFont> CNewFont::Plan(ZEB::IByteStream& data, std::u16string_view faceName, std::string_view encoding,
                                       CFontWishes wishes) {
  CNewFont font{.cmap = CCJKTables::FindPredefinedCMap(encoding),
                .encoding = encoding,
                .subset = wishes.subset,
                .embed = wishes.embed};
  // The program is loaded before the wishes are settled, because its format and flags decide which
  // of them can be kept.
  if (!LoadProgram(font, data, faceName)) return std::nullopt;

  const bool isTrueType = font.program->GetFormat() == FontFormat::TrueType;
  font.isSymbolic = font.program->GetFlags() & FontFlag::kSymbolic;
  // A program that cannot be CID-keyed becomes a simple font, whatever CMap or code page was asked
  // for.
  if (!font.program->IsCIDKeyed()) {
    font.cmap = nullptr;
    font.encoding = kWinAnsiEncoding;
  } else if ((isTrueType && font.isSymbolic && !font.embed) || (!isTrueType && !font.cmap)) {
    // No encoding of glyph names reaches the glyphs of these.
    font.cmap = CCJKTables::FindPredefinedCMap(kIdentityH);
  }
  // Glyph indices mean nothing without the program.
  if (font.cmap && !font.embed) font.subset = font.embed = IsIdentityCMap(*font.cmap);
  // Has to follow the line above, which can still change whether the font is embedded.
  font.isCompound = !font.cmap && isTrueType && !font.embed;
  return font;
}

CObjectPtr CNewFont::CreateDescriptor(CFile& file) const {
  const CObjectPtr descriptor = file.CreateIndirectObject(MakeFontDescriptor(*program, name));
  // Only simple fonts get this entry; a composite font states its default width with the
  // descendant font. A width of 0 is left out.
  if (const int width = GetRoundedWidth(*program, 0); !cmap && width != 0)
    descriptor.AddEntry("MissingWidth", MakeInteger(width));
  if (embed) {
    const CObjectPtr stream = file.CreateIndirectObject();
    stream.Encode(std::span<const uint8_t>());
    descriptor.AddEntry(GetFontFileKey(program->GetFormat()), stream);
  }
  return descriptor;
}

// The order of the tests counts: a composite font is used by glyph index even if it is symbolic.
uint32_t CNewFont::GetUse() const {
  return cmap ? FontUse::kByGlyphIndex : isSymbolic ? FontUse::kSymbolic : FontUse::kNonSymbolic;
}

bool IsIdentityCMap(const CPredefinedCMap& cmap) { return std::string_view(cmap.name).starts_with("Identity-"); }

std::u16string NameSubset(CFont& font, CFontProgram& program) {
  program.CompleteGlyphUsage();
  const CFontDescriptor& descriptor = *font.GetFontDescriptor();
  // With the tag ABCDEF a font named Serif becomes ABCDEF+Serif; an empty tag leaves the name
  // without the plus sign.
  std::u16string name = program.GetSubsetTag();
  if (!name.empty()) name += u'+';
  name += ZEB::AnsiToWide(descriptor["FontName"].GetName());
  program.SetFontName(name);
  descriptor.AddEntry("FontName", MakeName(name));
  return name;
}

// The glyphs go first, since the subroutines of a removed glyph would still count as used before
// that.
void SubsetToUsedGlyphs(CFontProgram& program, uint32_t use) {
  program.Subset(use);
  if (auto* cff = dynamic_cast<CFontProgramType1C*>(&program)) cff->GetCFF().DropUnusedSubrs();
}

}  // namespace PDF
