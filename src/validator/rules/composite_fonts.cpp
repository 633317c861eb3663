// SPDX-License-Identifier: Apache-2.0
// Type 0 fonts and their descendants (ISO 32000-1, 9.7).
#include "base/format.h"
#include "fonts/pdf/cid_font.h"
#include "fonts/pdf/font_flags.h"
#include "fonts/pdf/type0_font.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;

constexpr CKeyRule kType0FontKeys[] = {
    {"Type", Name | Required, Is("Font")},
    {"Subtype", Name | Required, Is("Type0")},
    {"Encoding", Name | Dictionary | Stream | Required},
    {"DescendantFonts", Array | Required, Since(ePDF12), AtLeast(1)},
    {"ToUnicode", Stream, Since(ePDF12)},
};

// The Subtype has been looked at on the way here.
constexpr CKeyRule kCIDFontKeys[] = {
    {"Type", Name | Required, Is("Font")},
    {"Name", Name},
    {"BaseFont", Name | Required},
    {"FontDescriptor", Dictionary | Required},
    {"DW", Integer},
    {"W", Array},
    {"DW2", Numbers, AtLeast(2)},
    {"W2", Array},
};

constexpr CKeyRule kCIDFontType2Keys[] = {
    {"CIDToGIDMap", Name | Stream},
};

constexpr int kWidthsPerRange = 1;
constexpr int kVerticalMetricsPerRange = 3;

}  // namespace

TKeyTable GetCIDFontKeys() { return kCIDFontKeys; }

bool CValidator::OnType0Font(const CObjectPtr& font) {
  const CObjectNumberGuard number(m_objectNumber, font);
  CheckKeys(kType0FontKeys, font);
  const CObjectPtr descendant = font["DescendantFonts"][0];
  if (!descendant.IsDictionary()) return true;
  // ISO 32000-1, 9.7.4.1: a CIDFont is a dictionary. Readers that take no stream there show its text otherwise.
  if (descendant.IsStream()) {
    Report(PDF_E_VALNTYPE, TIssue::PdfReference, {{"key", "DescendantFonts"}, {"type", "stream"}});
  }
  CheckNameEncoding(descendant["BaseFont"]);

  const CObjectPtr subtype = descendant["Subtype"];
  if (subtype.EqualsName("CIDFontType0")) {
    if (!OnCIDFontType0(descendant, font)) return false;
  } else if (subtype.EqualsName("CIDFontType2")) {
    if (!OnCIDFontType2(descendant, font)) return false;
  } else {
    Report(PDF_E_VALREQ, TIssue::PdfReference,
           {{"key", "Subtype"}, {"v1", subtype.GetName()}, {"v2", "CIDFontType0 or CIDFontType2"}});
    if (!CheckDescendantOfOtherSubtype(descendant, font)) return false;
  }
  CheckMetricsArray(descendant["W"], "W", kWidthsPerRange);
  CheckMetricsArray(descendant["W2"], "W2", kVerticalMetricsPerRange);
  return true;
}

// A descendant of another Subtype is read as the CIDFont of its program's kind, and the conversion names that
// Subtype: its program is checked as one of that kind, so that a program of another kind is found and written anew.
bool CValidator::CheckDescendantOfOtherSubtype(const CObjectPtr& descendant, const CObjectPtr& font) {
  auto* type0 = dynamic_cast<CType0Font*>(CFont::Create(GetDocument(), font));
  const CCIDFont* cidFont = type0 ? type0->GetDescendantFont() : nullptr;
  if (!cidFont) return true;
  const CObjectNumberGuard number(m_objectNumber, descendant);
  const bool isTrueType = dynamic_cast<const CCIDType2Font*>(cidFont) != nullptr;
  return CheckDescriptorOf(descendant, font, TCIDKeyed::Yes, isTrueType ? TFontKind::TrueType : TFontKind::Composite);
}

bool CValidator::OnCIDFontType0(const CObjectPtr& descendant, const CObjectPtr& font) {
  const CObjectNumberGuard number(m_objectNumber, descendant);
  CheckKeys(kCIDFontKeys, descendant);
  if (descendant["CIDToGIDMap"].IsStream()) {
    ReportIfPresent(descendant, "CIDToGIDMap", TIssue::PdfReference);
    SetFontFlag(font, FontFlagType0CIDToGIDMap);
  }
  return CheckDescriptorOf(descendant, font, TCIDKeyed::Yes, TFontKind::Composite);
}

bool CValidator::OnCIDFontType2(const CObjectPtr& descendant, const CObjectPtr& font) {
  const CObjectNumberGuard number(m_objectNumber, descendant);
  CheckKeys(kCIDFontKeys, descendant);
  CheckKeys(kCIDFontType2Keys, descendant);
  return CheckDescriptorOf(descendant, font, TCIDKeyed::Yes, TFontKind::TrueType);
}

// The groups are `first [values]` and `first last values`. Findings count positions from 1.
void CValidator::CheckMetricsArray(const CObjectPtr& array, std::string_view key, int valuesPerRange) {
  const auto reportType = [&](int index, std::string_view type) {
    Report(PDF_E_VALTYPE, TIssue::PdfReference, {{"key", ZEB::FormatA("%s[%d]", key, index + 1)}, {"type", type}});
  };
  const int size = array.IsArray() ? array.GetSize() : 0;
  for (int i = 0; i < size;) {
    if (!array[i].IsInteger()) return reportType(i, "integer");
    const CObjectPtr second = array[i + 1];
    if (!second.IsInteger() && !second.IsArray()) return reportType(i + 1, "integer or array");
    i += 2;
    if (second.IsArray()) {
      for (const CObjectPtr& value : second.Elements()) CheckNumberValue(value);
    } else {
      for (const int end = i + valuesPerRange; i < end; ++i) CheckIntegerValue(array[i]);
    }
  }
}

}  // namespace PDF
