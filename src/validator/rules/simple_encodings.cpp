// SPDX-License-Identifier: Apache-2.0
// The encodings of simple fonts (ISO 19005-1, 6.3.7; ISO 19005-2, 6.2.11.6).
#include <algorithm>

#include "base/ascii.h"
#include "base/format.h"
#include "fonts/pdf/font_flags.h"
#include "fonts/programs/font_program.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;

constexpr CKeyRule kEncodingKeys[] = {
    {"Type", Name, Is("Encoding")},
    {"BaseEncoding", Name},
    {"Differences", Array},
};

// The standard glyph list also has the names of ZapfDingbats, such as "a12", which the Adobe Glyph List has not.
bool IsInAdobeGlyphList(std::string_view name) {
  // The length test is needed because all_of holds for an empty range: without it the letter "a"
  // would count as a dingbat. "a12" is one, "a1b" is not.
  const bool isDingbat =
      name.size() > 1 && name[0] == 'a' && std::ranges::all_of(name.substr(1), [](char c) { return ZEB::IsDigit(c); });
  return !isDingbat && CFontProgram::GetStandardGlyphIndex(name) > 0;
}

}  // namespace

// The mark on the font outlasts the report, so a defect that must be remembered for the font goes
// through here and not through Report alone.
void CValidator::ReportEncodingDefect(const CObjectPtr& font, uint32_t code, TIssues category,
                                      ZEB::TErrorProperties properties) {
  SetFontFlag(font, FontFlagEncodingDefect);
  Report(code, category, properties);
}

// Expects the caller to know that there is an encoding: whatever is neither a name nor a
// dictionary ends at the type error, which leaves the font unmarked.
void CValidator::CheckEncoding(const CObjectPtr& encoding, const CObjectPtr& font) {
  if (encoding.IsName()) {
    CheckEncodingName(encoding.GetName(), font);
    return;
  }
  if (!encoding.IsDictionary()) {
    Report(PDF_E_VALTYPE, TIssue::PdfReference, {{"key", "Encoding"}, {"type", "name or dictionary"}});
    return;
  }

  CheckKeys(kEncodingKeys, encoding);
  // A missing BaseEncoding is allowed here, and one of another type is left to the key table
  // above.
  if (const CObjectPtr base = encoding["BaseEncoding"]; base.IsName()) CheckEncodingName(base.GetName(), font);
  int index = 0;
  // The index counts array elements, not character codes: in [32 /space (x)] the string is
  // reported as Differences[2].
  for (const CObjectPtr& element : encoding["Differences"].Elements()) {
    if (!element.IsInteger() && !element.IsName()) {
      Report(PDF_E_VALTYPE, TIssue::PdfReference,
             {{"key", ZEB::FormatA("Differences[%d]", index)}, {"type", "integer or name"}});
    }
    ++index;
  }
}

void CValidator::CheckEncodingName(std::string_view name, const CObjectPtr& font) {
  if (name == "WinAnsiEncoding" || name == "MacRomanEncoding" || name == "MacExpertEncoding") return;
  ReportEncodingDefect(
      font, PDF_E_VALREQ, TIssue::PdfReference,
      {{"key", "Encoding"}, {"v1", name}, {"v2", "WinAnsiEncoding or MacRomanEncoding or MacExpertEncoding"}});
}

void CValidator::CheckTrueTypeEncoding(const CObjectPtr& font) {
  // A symbolic font is judged only by the absence of an Encoding; the rules for base encodings and
  // Differences below are for the others.
  if (font["FontDescriptor"]["Flags"].GetIntegerValue() & FontFlag::kSymbolic) {
    ReportIfPresent(font, "Encoding", TIssue::Fonts);
    return;
  }

  CObjectPtr base = font["Encoding"];
  if (base.IsDictionary()) {
    const CObjectPtr differences = base["Differences"];
    if (m_compliance.part >= 2) CheckDifferenceNames(differences, font);
    // ISO 19005-1, 6.3.7 and 19005-2, 6.2.11.6: a Differences array, also an empty one, is more than a base encoding;
    // in PDF/A-2 it stands only beside the (3,1) cmap of an embedded program.
    const bool hasDifferences = differences.IsArray();
    const bool isBare = hasDifferences && !HasEmbeddedProgram(font);
    // Where base stays the dictionary, the comparison below fails, and that is how a Differences
    // array is rejected. In part 1 any such array keeps it; from part 2 on only one without an
    // embedded program does. In the other cases the BaseEncoding is compared, and a missing one
    // fails too.
    if ((m_compliance.part >= 2 && !isBare) || !hasDifferences) base = base["BaseEncoding"];
  }
  if (!base.EqualsAnyName({"WinAnsiEncoding", "MacRomanEncoding"})) {
    ReportEncodingDefect(font, PDF_E_VALREQ, TIssue::Fonts,
                         {{"key", "Encoding"}, {"v1", "Difference"}, {"v2", "WinAnsiEncoding or MacRomanEncoding"}});
  }
}

void CValidator::CheckDifferenceNames(const CObjectPtr& differences, const CObjectPtr& font) {
  // The code follows the array as a reader does: in [32 /space /a12] the integer sets 32, "space"
  // takes 32 and "a12" takes 33. Names before the first integer count up from -1.
  int64_t code = -1;
  for (const CObjectPtr& element : differences.Elements()) {
    if (element.IsInteger()) code = element.GetIntegerValue();
    if (!element.IsName()) continue;
    if (!IsInAdobeGlyphList(element.GetName())) {
      ReportEncodingDefect(font, PDF_W_VALPROHIB, TIssue::Fonts,
                           {{"key", ZEB::FormatA("Differences[%d]", code)}, {"val", element.GetName()}});
    }
    // A name uses up its code whether or not it was reported, or the codes of the names after it
    // would be off by one.
    ++code;
  }
}

}  // namespace PDF
