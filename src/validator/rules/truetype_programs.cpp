// SPDX-License-Identifier: Apache-2.0
// FontFile2 streams, and above all the cmap tables in them (ISO 19005-1, 6.3.7; ISO 19005-2, 6.2.11.6).
#include <algorithm>

#include "base/format.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_descriptor.h"
#include "fonts/programs/truetype_program.h"
#include "validator/rules/font_file_data.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;
using TTF::CCMapSubtable;

constexpr CKeyRule kSimpleFontFileKeys[] = {
    {"Length1", Integer | Required},
    {"Metadata", Stream},
};

constexpr CKeyRule kCompositeFontFileKeys[] = {
    {"Metadata", Stream},
};

bool StartsInSymbolRange(const CCMapSubtable& subtable) {
  if (subtable.format == CCMapSubtable::kFormatTrimmed) return TTF::IsSymbolCode(subtable.firstCode);
  if (subtable.format != CCMapSubtable::kFormatSegments) return true;
  const std::span<const TTF::CCMapSegment> segments = subtable.GetSegments();
  return !segments.empty() && std::ranges::all_of(segments, TTF::IsSymbolCode, &TTF::CCMapSegment::startCode);
}

// The subtable through which the font selects its glyphs, if another one has the same IDs.
std::optional<TTF::CEncodingID> FindAmbiguousCMap(CFontProgramTrueType& program, CFont& font) {
  const int selected = program.ConvertCMap(font.IsSymbolicCached());
  if (selected == CFontProgramTrueType::kNoCMap) return std::nullopt;
  const std::vector<CCMapSubtable>& subtables = program.GetTTF().cmap.subtables;
  const TTF::CEncodingID id = subtables[selected].GetID();
  return std::ranges::count(subtables, id, &CCMapSubtable::GetID) > 1 ? std::optional(id) : std::nullopt;
}

}  // namespace

void CValidator::CheckTrueTypeProgram(const CObjectPtr& file, CFont* font) {
  const CObjectNumberGuard number(m_objectNumber, file);
  const CFontFileContextDescription description(m_contexts);
  const bool isComposite = font && font->IsComposite();
  const TKeyTable keys = isComposite ? TKeyTable(kCompositeFontFileKeys) : TKeyTable(kSimpleFontFileKeys);
  if (!CheckFontFileDictionary(file, keys) || !font) return;

  auto* program = dynamic_cast<CFontProgramTrueType*>(font->GetFontProgramFromDescriptor());
  if (!program) return ReportUnreadableProgram(*font);
  if (m_compliance.isPdfA || ZEB::IsReported(this, PDF_W_TRUETYPECMAP)) CheckTrueTypeTables(*program, *font);

  if (!isComposite && m_switches.converterMode) CheckTrueTypeLength(file, *program, *font);
}

// A Length1 that leaves out a line end after the program counts the program right.
void CValidator::CheckTrueTypeLength(const CObjectPtr& file, const CFontProgramTrueType& program, CFont& font) {
  const CObjectPtr length = file["Length1"];
  if (length.IsNull()) return;
  const int64_t found = length.GetIntegerValue();
  const int64_t dataLength = program.GetLength1();
  if (found == dataLength || (found < dataLength && IsWhiteSpaceBetween(file, found, dataLength))) return;
  font.SetFontFlag(FontFlagProgramDefect);
  Report(SVAL_E_VALREQ, TIssue::Fonts, {{"key", "Length1"}, {"v1", found}, {"v2", dataLength}});
}

void CValidator::CheckTrueTypeTables(CFontProgramTrueType& program, CFont& font) {
  const std::u16string name = font.GetReadableBaseFont();
  const uint32_t flags = CFontDescriptor::GetFlags(font.GetFontDescriptor());
  if (!font.IsComposite()) {
    if (flags & FontFlag::kSymbolic) {
      CheckSymbolicCMaps(program.GetTTF().cmap, font);
    } else {
      CheckNonSymbolicCMaps(program.GetTTF().cmap, font);
    }
    if (const std::optional<TTF::CEncodingID> id = FindAmbiguousCMap(program, font)) {
      ReportRepairableProgram(
          font, FontFlagDuplicateCMap, SVAL_W_TRUETYPECMAP,
          {{"font", name}, {"err", ZEB::FormatA("more than one (%d,%d)", id->platformID, id->encodingID)}});
    }
  }
  CheckTrueTypeRepairs(program, font);
  if (!font.IsComposite() && ((flags ^ program.GetFlags()) & FontFlag::kSymbolic)) {
    Report(PDF_I_TRUETYPECMAP, TIssue::Fonts, {{"font", name}});
  }
}

// The faults of the tables that the conversion mends, whether the program is a FontFile2 or a FontFile3 of subtype
// OpenType.
void CValidator::CheckTrueTypeRepairs(const CFontProgramTrueType& program, CFont& font) {
  const std::u16string name = font.GetReadableBaseFont();
  if (program.GetTTF().fromCollection) {
    ReportFaceOfCollection(font);
  } else if (program.WasRepaired()) {
    ReportRepairableProgram(font, FontFlagProgramDefect, SVAL_W_FPCORRUPT, {{"font", name}});
  }
  // Readers refuse a program whose directory or one of whose tables names bytes beyond its end, so such a font is not
  // embedded whole; nor is one whose directory names a table twice, of which readers may take the record that holds
  // no such table.
  const TTF::CTTF& tables = program.GetTTF();
  if ((tables.namesBytesBeyondEnd || tables.namesBytesBeyondTable || tables.namesATableTwice) && m_compliance.isPdfA) {
    Report(PDF_E_FONTPROG, TIssue::Fonts, {{"font", name}});
  }
}

void CValidator::CheckNonSymbolicCMaps(const TTF::CCMap& table, CFont& font) {
  const CCMapSubtable* unicode = table.Find(TTF::kWindowsUnicode);
  if (unicode && unicode->format == CCMapSubtable::kFormatBytes) {
    Report(PDF_W_TTFCMAPFMT, TIssue::Fonts,
           {{"font", font.GetReadableBaseFont()},
            {"pid", unicode->platformID},
            {"eid", unicode->encodingID},
            {"format", unicode->format}});
  }
  if (!unicode && m_compliance.part >= 2) {
    if (!table.Find(TTF::kMacRoman)) ReportCMapEntries(font, PDF_W_TRUETYPECMAP, "no non-symbolic");
    if (font["Encoding"]["Differences"].IsArray()) ReportCMapEntries(font, PDF_W_TRUETYPECMAP, "no (3, 1)");
  }
  if (m_switches.converterMode && table.Find(TTF::kWindowsSymbol)) {
    ReportCMapEntries(font, SVAL_W_TRUETYPECMAP, "symbolic");
  }
}

void CValidator::CheckSymbolicCMaps(const TTF::CCMap& table, CFont& font) {
  const CCMapSubtable* symbol = table.Find(TTF::kWindowsSymbol);
  // A lone subtable serves a symbolic font only as (3,0) or (1,0) (ISO 32000-1, 9.6.6.4).
  if (table.subtables.size() == 1 && !symbol && !table.Find(TTF::kMacRoman)) {
    ReportCMapEntries(font, PDF_W_TRUETYPECMAP, "no (3, 0)");
  } else if (table.subtables.size() != 1) {
    if (m_compliance.part == 1) {
      ReportCMapEntries(font, PDF_W_TRUETYPECMAP, table.subtables.empty() ? "no" : "more than one");
    } else if (!symbol) {
      ReportCMapEntries(font, PDF_W_TRUETYPECMAP, "no (3, 0)");
    }
    if (m_switches.converterMode && table.Find(TTF::kWindowsUnicode)) {
      ReportCMapEntries(font, SVAL_W_TRUETYPECMAP, "non-symbolic");
    }
  }
  if (m_switches.converterMode && symbol && !StartsInSymbolRange(*symbol)) {
    ReportCMapEntries(font, SVAL_W_TRUETYPECMAP, "invalid symbolic");
  }
}

void CValidator::ReportCMapEntries(CFont& font, uint32_t code, std::string_view which) {
  if (IsStructureValidationCode(code)) font.SetFontFlag(FontFlagProgramDefect);
  Report(code, TIssue::Fonts, {{"font", font.GetReadableBaseFont()}, {"err", which}});
}

}  // namespace PDF
