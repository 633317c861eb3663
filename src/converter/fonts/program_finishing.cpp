// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/program_finishing.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "converter/converter.h"
#include "converter/fonts/cid_keying.h"
#include "converter/fonts/code_text.h"
#include "converter/fonts/font_facts.h"
#include "converter/fonts/font_records.h"
#include "converter/fonts/glyph_repair.h"
#include "fonts/formats/encodings/simple_encoding.h"
#include "fonts/pdf/font.h"
#include "fonts/programs/opentype_program.h"
#include "fonts/programs/truetype_program.h"
#include "fonts/programs/type1_program.h"

namespace PDF {
namespace {

CFontProgramOpenType* GetMisplacedOpenType(const CFontRef& record) {
  if (!record.font.HasFontFlag(FontFlagProgramMismatch)) return nullptr;
  return dynamic_cast<CFontProgramOpenType*>(record.GetProgram());
}

// ISO 32000-1, 9.7.4.2: a CIDFontType0 finds the glyph of a CID through the charset of its CFF program, which in a
// name-keyed program holds names. Readers disagree on which glyph such a CID shows, and where the charset lacks a CID
// that is shown, the standard's reading finds no glyph at all. A bare program under another Subtype is written as a
// CIDFontType0, so its glyphs would be looked up so as well.
bool LacksGlyphsByName(const CFontRef& record) {
  CFontProgram& program = *record.GetProgram();
  const CFontProgramType1C* outlines = GetCFFOutlines(program);
  if (!outlines || outlines->IsCIDKeyed()) return false;
  if (!record.font["DescendantFonts"][0]["Subtype"].EqualsName("CIDFontType0")) return outlines == &program;
  return record.font.HasFontFlag(FontFlagGlyphMissing);
}

// The font's own map says nothing about a program that replaces its own.
bool NeedsNormalCIDToGIDMap(const CFontRef& record) {
  CFont& font = record.font;
  if (!font.IsComposite() || record.descRef->newProgram) return false;
  if (font.HasFontFlag(FontFlagType0CIDToGIDMap) || LacksGlyphsByName(record)) return true;
  const CFontProgramOpenType* openType = GetMisplacedOpenType(record);
  return openType && openType->HasCFFOutlines() &&
         (font.GetFontProgramFormat() == FontFormat::TrueType || font["DescendantFonts"][0]["CIDToGIDMap"].IsName());
}

bool SelectsSameGlyphs(const CFontRef& record, CFontProgram& other) {
  const std::vector<uint16_t> before = record.MapCodesByName(*record.GetProgram());
  const std::vector<uint16_t> after = record.MapCodesByName(other);
  if (before.size() != after.size()) return false;
  for (size_t code = 0; code < before.size(); ++code) {
    if (record.IsUsed(code) && before[code] != after[code]) return false;
  }
  return true;
}

// PDF/A-1 knows no OpenType fonts, no PDF allows CFF outlines in a CIDFontType2, and only a bare program takes new
// glyphs.
void UnwrapOpenType(const CConverter& converter, CFontRef& record) {
  CFontDescRef& shared = *record.descRef;
  auto* openType = dynamic_cast<CFontProgramOpenType*>(shared.program);
  const bool willChange = shared.programChanged || record.font.HasFontFlag(FontFlagGlyphMissing);
  if (!openType || !(willChange || GetMisplacedOpenType(record))) return;

  if (record.font.IsComposite()) {
    const bool keepsCIDs = record.font.GetFontProgramFormat() != FontFormat::TrueType ||
                           shared.cidToGIDState == TCIDToGIDState::Normalized;
    if (!openType->HasCFFOutlines() || !keepsCIDs) return;
    shared.SetNewProgram(openType->CreateStandaloneProgram());
    shared.programChanged = true;
  } else if ((converter.IsPDFA1() || willChange) && !(openType->HasCFFOutlines() && openType->IsCIDKeyed())) {
    std::unique_ptr<CFontProgram> inner = openType->CreateStandaloneProgram();
    const auto keepsGlyphs = [&inner](const CFont* font) { return SelectsSameGlyphs(*font->GetFontRef(), *inner); };
    if (inner && std::ranges::all_of(shared.fonts, keepsGlyphs)) shared.SetNewProgram(std::move(inner));
  }
}

// Charstrings that a Type 1 program keeps as plain bytes (lenIV -1) are written encrypted, which readers draw the same.
void EncryptCharStrings(CFontDescRef& shared) {
  auto* type1 = dynamic_cast<CFontProgramType1*>(shared.program);
  if (!type1 || !type1->HasPlainCharStrings()) return;
  type1->GetType1().m_lenIV = PFB::CFontValues::kDefaultLenIV;
  shared.programChanged = true;
}

// ISO 32000-1, table 126: a CIDFont cannot hold a Type 1 program. Readers disagree on which CID each of its glyphs has.
void ReplaceType1OfCIDFont(CConverter& converter, const CFontRef& record) {
  CFontDescRef& shared = *record.descRef;
  const auto* type1 = dynamic_cast<const CFontProgramType1*>(shared.program);
  if (!type1 || !record.font.IsComposite() || shared.newProgram) return;
  if (std::unique_ptr<CFontProgram> cff = CFontProgramType1C::CreateFromType1(type1->GetType1())) {
    shared.SetNewProgram(std::move(cff));
    shared.programChanged = true;
    ReportFontEvent(converter, PDF_M_PDFA_EVNT_INVC2GGMAP, record.font);
  }
}

std::vector<uint16_t> MapCIDsToNewProgram(const CFontRef& record) {
  return PDF::MapCIDsToNewProgram(record.font, record.codeCount, *record.GetProgram(), record.descRef->sameFont,
                                  record.descRef->hadEmbeddedProgram);
}

void MapCIDsToGlyphs(CFontRef& record) {
  const CFontProgram& program = *record.GetProgram();
  if (record.codeToGlyph.empty()) {
    if (record.descRef->newProgram) record.SetCodeToGlyph(MapCIDsToNewProgram(record));
  } else if (program.GetFormat() == FontFormat::TrueType && record.cidsOfSharedCodes.empty()) {
    // The CIDToGIDMap of the font is written as it stands, unless CIDs of the record's own have to be added to it.
    record.codeToGlyph.clear();
  }
  if (record.codeToGlyph.empty()) record.SetCodeToGlyph(record.font.GetCodeToGIDMap());
  if (record.codeToGlyph.empty()) {
    std::vector<uint16_t> identity(std::max(program.GetNumGlyphs(), 1));
    std::iota(identity.begin(), identity.end(), 0);
    record.SetCodeToGlyph(identity);
  }
}

// ISO 32000-1, 9.6.6.4 leaves a code whose name neither the glyph list nor the program knows to the reader, and readers
// draw the glyph that the code has in the program's subtable, as the analysis of the input found it. A name that the
// glyph list knows finds its glyph in a Macintosh subtable only by the name that the subtable's code has there: readers
// draw the glyph of "eacute" and .notdef for "uni00E9", and .notdef for a variant or a ligature ("b.alt", "A_B") that
// the subtable cannot find by its first character. The CIDFont keeps what was read, .notdef included: the repair of the
// cmap may have put a subtable of characters in place of that one since, where the code finds another glyph or none.
void MapNamesAsRead(CFontRef& record) {
  const std::vector<uint16_t>& read = record.glyphsBeforeCMapRepair;
  if (read.empty() || record.GetProgram() != GetEmbeddedProgram(record.font)) return;
  const GlyphNames names = GetOutputEncoding(record.font)->GetGlyphNames();
  for (size_t code = 0; code < std::min(names.size(), read.size()); ++code) {
    const std::string_view name = names[code];
    if (name.empty() || name == CGlyphList::kNotdef) continue;
    record.SetGlyph(code, read[code] != kNoGlyph ? read[code] : 0);
  }
}

// A CIDFont is not bound to names: where they lead nowhere, the text of the code may, the letters of a ligature as its
// character.
void MapRemainingCodesByText(CFontRef& record) {
  std::vector<char16_t> unicodes(record.codeCount);
  if (!GetCodeUnicodes(*record.font.GetToUnicode(), unicodes)) return;
  const std::vector<uint16_t> glyphs = record.GetProgram()->GetCodeToGIDMap(record.codeCount, unicodes);
  for (size_t code = 0; code < glyphs.size(); ++code) {
    if (record.GetGlyph(code) == kNoGlyph && unicodes[code] != 0) record.SetGlyph(code, glyphs[code]);
  }
}

// A program whose only subtable for single bytes is a symbol one of segments had every code of the font looked up in
// it as it stands, as readers do. The Unicode subtable that the repair builds beside it takes the names of the
// encoding, so a code that has none would lose its glyph, or take another by its text. Readers take the text of such a
// code by WinAnsiEncoding where a ToUnicode map gives it none, and the composite font written in its place would not.
void MapNamelessCodesByCode(CFontRef& record) {
  auto* program = dynamic_cast<CFontProgramTrueType*>(record.GetProgram());
  if (!program || program != GetEmbeddedProgram(record.font) || !record.font.HasFontFlag(FontFlagDuplicateCMap) ||
      program->FindCMap(TTF::kMacRoman) != CFontProgramTrueType::kNoCMap) {
    return;
  }
  const int symbol = program->FindCMap(TTF::kWindowsSymbol);
  if (symbol == CFontProgramTrueType::kNoCMap) return;
  const uint16_t format = program->GetTTF().cmap.subtables[symbol].format;
  if (format != TTF::CCMapSubtable::kFormatSegments && format != TTF::CCMapSubtable::kFormatTrimmed) return;
  const GlyphNames names = GetOutputEncoding(record.font)->GetGlyphNames();
  const std::vector<uint16_t> byCode = program->GetCodeToGIDMapByNames(record.codeCount, CodeLookup::ByCode, {});
  for (size_t code = 0; code < byCode.size(); ++code) {
    const bool isNameless = code >= names.size() || names[code].empty();
    if (!isNameless || record.GetGlyph(code) != kNoGlyph || byCode[code] == kNoGlyph) continue;
    record.SetGlyph(code, byCode[code]);
    const std::u16string text = GetCodeText(&CWinAnsiEncoding::Shared(), code);
    const bool hasText = !IsMissingUnicode(GetCodeText(GetOutputUnicodeMap(record.font), code), code);
    if (!hasText && IsUsableUnicode(text, code)) record.SetUnicode(code, text);
  }
}

// A simple font written as a composite one over CID-keyed outlines: its codes are their CIDs, and it has no names.
bool IsKeyedByCodes(const CFontRef& record) {
  CFontProgramType1C* outlines = GetCFFOutlines(*record.GetProgram());
  return record.toCIDFont && outlines && outlines->IsCIDKeyed();
}

void MatchSymbolicState(const CFontRef& record) {
  const CFontDescRef& shared = *record.descRef;
  auto* program = dynamic_cast<CFontProgramTrueType*>(shared.program);
  if (!program || !shared.programChanged || shared.newProgram || record.font.IsComposite()) return;
  if (((program->GetFlags() & FontFlag::kSymbolic) != 0) != record.symbolic) program->SetSymbolic(record.symbolic);
}

// ISO 19005-1, 6.3.5.
void RequestGlyphList(const CFontRef& record) {
  if (record.IsWrittenAsComposite()) {
    record.descRef->writeCIDSet = true;
  } else if (record.GetProgram()->GetFormat() != FontFormat::TrueType) {
    record.descRef->writeCharSet = true;
  }
}

void MarkUsedGlyphs(const CFontRef& record) {
  const std::span<uint8_t> usage = record.GetProgram()->GetGlyphUsage();
  if (usage.empty() || record.codeToGlyph.empty()) StopAtCorruptFont();
  for (size_t code = 0; code < record.codeCount; ++code) {
    const uint16_t glyph = record.codeToGlyph[code];
    if (glyph < usage.size() && (record.IsUsed(code) || record.font.IsFullyEmbedded())) usage[glyph] = 1;
  }
}

}  // namespace

std::vector<uint16_t> MapCIDsToNewProgram(CFont& font, size_t codeCount, CFontProgram& program, bool sameFont,
                                          bool hadEmbeddedProgram) {
  if (program.GetFormat() == FontFormat::CFF && !GetEmbeddedProgram(font)) {
    return program.GetCodeToGIDMapByNames(codeCount, CodeLookup::ByName, {});
  }
  if (sameFont && hadEmbeddedProgram && !font.HasFontFlag(FontFlagNoGlyphMap)) return {};
  const IToUnicode& meanings = GetGlyphMeanings(font, sameFont);
  std::vector<char16_t> unicodes(codeCount);
  if (!meanings.HasMappings() || !GetCodeUnicodes(meanings, unicodes)) return {};
  return program.GetCodeToGIDMap(codeCount, unicodes);
}

void FinishProgram(CConverter& converter, CFontRef& record) {
  if (!record.GetProgram()) return RepairGlyphs(converter, record);

  if (NeedsNormalCIDToGIDMap(record) && !NormalizeCIDToGIDMap(record)) {
    ReportFontEvent(converter, PDF_M_PDFA_EVNT_INVC2GGMAP, record.font);
  }
  UnwrapOpenType(converter, record);
  ReplaceType1OfCIDFont(converter, record);
  EncryptCharStrings(*record.descRef);
  if (record.font.IsComposite()) {
    MapCIDsToGlyphs(record);
  } else if (IsKeyedByCodes(record)) {
    record.SetCodeToGlyph(record.GetProgram()->GetCodeToGIDMapByNames(record.codeCount, CodeLookup::ByName, {}));
  } else {
    record.SetCodeToGlyph(record.MapCodesByName(*record.GetProgram()));
    if (record.toCIDFont && !record.symbolic) {
      MapNamesAsRead(record);
      MapNamelessCodesByCode(record);
      MapRemainingCodesByText(record);
    }
  }
  RepairGlyphs(converter, record);
  MatchSymbolicState(record);
  if (converter.IsPDFA1()) RequestGlyphList(record);
  MarkUsedGlyphs(record);
}

}  // namespace PDF
