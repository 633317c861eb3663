// SPDX-License-Identifier: Apache-2.0
// FontFile and FontFile3 streams: Type 1, CFF and OpenType programs (ISO 32000-1, 9.9).
#include <algorithm>
#include <string>

#include "fonts/pdf/font.h"
#include "fonts/programs/opentype_program.h"
#include "fonts/programs/truetype_program.h"
#include "fonts/programs/type1_program.h"
#include "fonts/programs/type1c_program.h"
#include "validator/rules/font_file_data.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;

// Checks embedded Type 1, CFF and OpenType font programs against the stream dictionary that holds
// them and the font that uses them. Each of the two entry points checks the dictionary first, then
// takes the program from the font descriptor and finds its kind by dynamic cast. Findings go out
// as reports, and many also set a flag on the font: one for a defect in the program or its
// lengths, another for a program that disagrees with its font. Without a font, the check ends at
// the dictionary.
constexpr CKeyRule kFontFileKeys[] = {
    {"Length1", Integer | Required},
    {"Length2", Integer | Required},
    {"Length3", Integer | Required},
    {"Metadata", Stream},
};

// This table asks just for a name as Subtype; whether its value fits the program is judged once
// the program has been read.
constexpr CKeyRule kFontFile3Keys[] = {
    {"Subtype", Name | Required},
    {"Metadata", Stream},
};

// These texts fill the found and expected values of mismatch reports, so the same one can stand on
// either side.
constexpr std::string_view kWithCFFTable = "OpenType font program with CFF table";
constexpr std::string_view kWithGlyfTable = "OpenType font program with glyf table";
constexpr std::string_view kCIDKeyedCFF = "CFF font program with CIDFont operators";
constexpr std::string_view kNameKeyedCFF = "Type 1-equivalent font program";

// The dictionary whose Subtype says what kind of outlines the font has.
CObjectPtr GetGlyphOwner(const CFont& font) {
  return font.IsComposite() ? font["DescendantFonts"][0] : font.GetObject();
}

}  // namespace

void CValidator::CheckType1Program(const CObjectPtr& file, CFont* font) {
  const CObjectNumberGuard number(m_objectNumber, file);
  const CFontFileContextDescription description(m_contexts);
  // The dictionary test stands first so that its keys are checked even when there is no font.
  if (!CheckFontFileDictionary(file, kFontFileKeys) || !font) return;

  const auto* program = dynamic_cast<CFontProgramType1*>(font->GetFontProgramFromDescriptor());
  // The cast gives null both when there is no program and when it is of another kind, so both are
  // reported as unreadable.
  if (!program) return ReportUnreadableProgram(*font);
  // Damage counts for PDF/A and for conversion; in a plain validation it neither sets the flag nor
  // reports.
  if (program->IsDamaged() && (m_compliance.isPdfA || m_switches.converterMode)) {
    font->SetFontFlag(FontFlagProgramDefect);
    Report(PDF_W_FPCORRUPT, TIssue::Fonts, {{"font", font->GetReadableBaseFont()}});
  }
  // Readers draw such charstrings, but a conforming file that has them is not copied as it stands: the font pass of the
  // conversion writes them encrypted, also where the text is invisible and the program would otherwise be dropped.
  if (m_switches.converterMode && program->HasPlainCharStrings()) {
    Report(SVAL_W_FPCORRUPT, TIssue::Fonts, {{"font", font->GetReadableBaseFont()}});
  }
  if (m_switches.converterMode) CheckType1Lengths(file, *program, *font);
}

// Producers differ in which part they count the white space between two parts to.
void CValidator::CheckType1Lengths(const CObjectPtr& file, const CFontProgramType1& program, CFont& font) {
  const auto report = [&](std::string_view key, int64_t found, int64_t expected) {
    font.SetFontFlag(FontFlagProgramDefect);
    Report(SVAL_E_VALREQ, TIssue::Fonts, {{"key", key}, {"v1", found}, {"v2", expected}});
  };
  // Stands for an absent length, which the key table already reports as required, so the
  // comparisons below skip it.
  constexpr int kMissing = -1;

  const int64_t length1 = file["Length1"].GetIntegerValue(kMissing);
  const int64_t clearTextEnd = program.GetLength1();
  // A Length1 that is too short passes if just white space lies between it and the real end; one
  // that is too long never does. With the end at 1500, 1498 passes if the two bytes between are
  // white space, while 1501 is reported.
  if (length1 != kMissing && length1 != clearTextEnd &&
      (length1 > clearTextEnd || !IsWhiteSpaceBetween(file, length1, clearTextEnd))) {
    report("Length1", length1, clearTextEnd);
  }

  const int64_t length2 = file["Length2"].GetIntegerValue(kMissing);
  const int64_t encryptedEnd = clearTextEnd + program.GetLength2();
  // Ends are compared, not lengths, so a shift in Length1 can be made up for in Length2. With
  // parts of 1500 and 3000 bytes the end is 4500, and a Length1 of 1498 with a Length2 of 3002
  // matches it exactly.
  if (length2 != kMissing && length1 + length2 != encryptedEnd &&
      !IsWhiteSpaceBetween(file, length1 + length2, encryptedEnd)) {
    // The expected value counts from the file's own Length1, not from where the program's clear
    // text ends: 3002 rather than 3000 in the case above.
    report("Length2", length2, encryptedEnd - length1);
  }
}

void CValidator::CheckFontFile3(const CObjectPtr& file, CFont* font) {
  const CObjectNumberGuard number(m_objectNumber, file);
  const CFontFileContextDescription description(m_contexts);
  if (!CheckFontFileDictionary(file, kFontFile3Keys) || !font) return;

  const CFontProgram* program = font->GetFontProgramFromDescriptor();
  const auto* bareCFF = dynamic_cast<const CFontProgramType1C*>(program);
  const auto* openType = dynamic_cast<const CFontProgramOpenType*>(program);
  const auto* trueType = dynamic_cast<const CFontProgramTrueType*>(program);
  const bool isTrueType = trueType != nullptr;
  // Bare CFF comes first because it has Subtype values of its own, judged in CheckBareCFF. Any
  // other readable program must say OpenType, and its outlines are compared with the font once it
  // does.
  if (bareCFF) {
    CheckBareCFF(file, *bareCFF, *font);
  } else if (!openType && !isTrueType) {
    ReportUnreadableProgram(*font);
  } else if (!file["Subtype"].EqualsName("OpenType")) {
    ReportProgramMismatch(*font, "Subtype", file["Subtype"].GetName(), "OpenType");
  } else {
    CheckOpenTypeOutlines(*program, *font);
    // Part 1 refuses this Subtype over a TrueType program even where outlines and font agree.
    if (isTrueType && m_compliance.part == 1) {
      font->SetFontFlag(FontFlagProgramMismatch);
      Report(PDF_W_VALPROHIB, TIssue::Fonts, {{"key", "Subtype"}, {"val", "OpenType"}});
    }
  }

  // Runs whatever the checks above reported, so a program with a wrong Subtype can also be
  // reported for repairs. A face of a collection gets that report alone, even if it was repaired
  // too.
  if (trueType) {
    CheckTrueTypeRepairs(*trueType, *font);
  } else if (openType && openType->IsFaceOfCollection()) {
    ReportFaceOfCollection(*font);
  } else if ((bareCFF && bareCFF->WasRepaired()) || (openType && openType->WasRepaired())) {
    ReportRepairableProgram(*font, FontFlagProgramDefect, SVAL_W_FPCORRUPT, {{"font", font->GetReadableBaseFont()}});
  }
}

void CValidator::CheckBareCFF(const CObjectPtr& file, const CFontProgram& program, CFont& font) {
  const bool isComposite = font.IsComposite();
  const CObjectPtr owner = GetGlyphOwner(font);
  const CObjectPtr subtype = owner["Subtype"];
  if (isComposite ? !subtype.EqualsName("CIDFontType0") : !subtype.EqualsAnyName({"Type1", "MMType1"})) {
    // This finding belongs to the font dictionary, so the guard names that object; it ends with
    // the block, and the later findings fall to the file again.
    const CObjectNumberGuard number(m_objectNumber, owner);
    ReportProgramMismatch(font, "Subtype", subtype.GetName(), isComposite ? "CIDFontType0" : "Type1 or MMType1");
  }

  // The expected name follows from the font being composite, not from the program being CID-keyed.
  const std::string_view fileSubtype = isComposite ? "CIDFontType0C" : "Type1C";
  if (!file["Subtype"].EqualsName(fileSubtype)) {
    ReportProgramMismatch(font, "Subtype", file["Subtype"].GetName(), fileSubtype);
  }
  // A simple font cannot have a CID-keyed program, but a composite font with a name-keyed one
  // passes.
  if (!isComposite && program.IsCIDKeyed()) ReportProgramMismatch(font, "FontFile3", kCIDKeyedCFF, kNameKeyedCFF);
}

void CValidator::CheckOpenTypeOutlines(const CFontProgram& program, CFont& font) {
  const CObjectPtr subtype = GetGlyphOwner(font)["Subtype"];
  const bool isComposite = font.IsComposite();
  const bool hasCFF = program.GetFormat() == FontFormat::CFF;
  const bool isPlainTrueType = program.GetFontFileType() == FontFileType::FontFile2;

  // The font's Subtype picks the rule. A composite font that says CIDFontType2 needs glyf
  // outlines, so a CFF table is a mismatch; one that says CIDFontType0 over CFF passes every
  // branch.
  if (subtype.EqualsName(isComposite ? "CIDFontType2" : "TrueType")) {
    if (hasCFF) ReportProgramMismatch(font, "FontFile3", kWithCFFTable, kWithGlyfTable);
  } else if (isPlainTrueType || !subtype.EqualsName(isComposite ? "CIDFontType0" : "Type1")) {
    // A font that says Type1 or CIDFontType0 over TrueType outlines, or MMType1 over any, is made to say what its
    // program is, as part 1 has every OpenType file made plain: ISO 32000-1, 9.9, pairs no other font with the file,
    // and a reader that believes the font finds no glyphs (ISO 19005-2, 6.2.11.4.1).
    if (isComposite ? subtype.EqualsName("CIDFontType0") : subtype.EqualsAnyName({"Type1", "MMType1"})) {
      // Other Subtypes, such as Type3, get the report below without the flag.
      font.SetFontFlag(FontFlagProgramMismatch);
    }
    Report(PDF_W_VALPROHIB, TIssue::Fonts,
           {{"key", "Subtype of FontFile3 of " + std::string(subtype.GetName()) + " font"}, {"val", "OpenType"}});
  } else if (!hasCFF) {
    ReportProgramMismatch(font, "FontFile3", kWithGlyfTable, kWithCFFTable);
  } else if (!isComposite && program.IsCIDKeyed()) {
    ReportProgramMismatch(font, "FontFile3", kCIDKeyedCFF, kNameKeyedCFF);
  }
}

void CValidator::ReportProgramMismatch(CFont& font, std::string_view key, std::string_view found,
                                       std::string_view expected) {
  // Sets the flag along with the report, so a caller need not do so itself.
  font.SetFontFlag(FontFlagProgramMismatch);
  Report(PDF_E_VALREQ, TIssue::Fonts, {{"key", key}, {"v1", found}, {"v2", expected}});
}

}  // namespace PDF
