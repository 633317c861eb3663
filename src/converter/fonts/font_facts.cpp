// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/font_facts.h"

#include <memory>
#include <string>

#include "converter/converter.h"
#include "converter/fonts/code_text.h"
#include "converter/fonts/font_records.h"
#include "converter/trace.h"
#include "fonts/formats/encodings/encoding.h"
#include "fonts/formats/encodings/glyph_list.h"
#include "fonts/installed/standard_fonts.h"
#include "fonts/pdf/font.h"

namespace PDF {

// Answers questions about one font from its name, its dictionary entries, its encoding and, where
// it has one, its CFontRef record. The functions keep no state of their own, so a result holds
// only as long as the font and its record stay as they are. The standard font lookup serves both
// the check for missing widths and the choice of the encoding that stands in for a missing
// program. The last two functions report an event and end the conversion.
const CStandardFont* FindStandardFontOf(CFont& font) {
  std::u16string name(font.GetUntaggedNameW());
  std::erase(name, u' ');
  return FindStandardFont(name);
}

bool HasSubsetTag(std::u16string_view name) { return WithoutSubsetTag(name).size() != name.size(); }

bool IsType3(CFont& font) { return font.GetFontProgramFormat() == FontFormat::Type3; }

std::string GetNameWithoutCMap(CFont& font) {
  std::string name = font.GetName();
  // A CIDFont that a page selects as a font of its own has no CMap.
  const CEncoding* encoding = font.IsComposite() ? font.GetEncoding() : nullptr;
  // With the name "Arial-Identity-H" and the CMap "Identity-H", the match is at 6, and the resize
  // to 5 drops the separator too. A match at 0 or 1 would leave no name, so the name then stays
  // whole.
  const size_t cmap = encoding ? name.find(encoding->GetName()) : name.npos;
  if (cmap != name.npos && cmap > 1) name.resize(cmap - 1);
  return name;
}

bool LacksWidths(CFont& font) {
  // A composite font has its widths in the W and DW of its descendant, so the entries checked
  // below say nothing about it.
  if (font.IsComposite()) return false;
  return !(font["FirstChar"].IsNumber() && font["Widths"].IsArray()) && !FindStandardFontOf(font);
}

bool IsTreatedAsSymbolic(CFont& font) {
  const CFontRef* record = font.GetFontRef();
  return record ? record->symbolic : font.IsSymbolicCached();
}

std::u16string GetTextReadWithoutProgram(CFont& font, size_t code) {
  const CStandardFont* standard = FindStandardFontOf(font);
  const std::unique_ptr<CEncoding> encoding =
      CEncoding::CreateByName(standard ? standard->encoding : "WinAnsiEncoding");
  return GetCodeText(encoding.get(), code);
}

uint32_t WithSymbolicState(uint32_t flags, bool symbolic) {
  // Clearing both bits first settles flags that had both or neither; the other bits stay.
  flags &= ~(FontFlag::kSymbolic | FontFlag::kNonsymbolic);
  return flags | (symbolic ? FontFlag::kSymbolic : FontFlag::kNonsymbolic);
}

// The bits 0xFFFFFFFB, for example, come out as -5 and not as 4294967291.
CObjectPtr MakeFlagsEntry(uint32_t flags) { return MakeInteger(static_cast<int32_t>(flags)); }

bool IsNameless(const CConverter& converter, std::string_view glyphName) {
  return glyphName.empty() || (converter.IsPDFA2OrLater() && glyphName == CGlyphList::kNotdef);
}

bool NeedsUnicode(const CConverter& converter) {
  const ConformanceLevel level = converter.GetCompliance().level;
  return level == ConformanceLevel::U || level == ConformanceLevel::A;
}

bool IsIdentityEncoding(const CEncoding& encoding) {
  return encoding.IsIdentity() || encoding.GetName().starts_with("Identity-");
}

void ReportFontEvent(CConverter& converter, uint32_t messageCode, CFont& font) {
  converter.ReportEvent(messageCode, {{"font", font.GetNameW()}});
}

void StopAtCorruptFont(std::string_view reason) {
  ZEB::TraceError(kConverterComponent, "%s", reason);
  // The exception carries the stop code alone; the reason goes only to the trace.
  throw ZEB::CError(PDF_M_PDFA_STOP);
}

}  // namespace PDF
