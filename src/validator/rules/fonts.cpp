// SPDX-License-Identifier: Apache-2.0
// The way into the font rules, and the dictionaries of simple fonts.
#include <algorithm>

#include "base/unicode.h"
#include "fonts/installed/standard_fonts.h"
#include "fonts/pdf/font.h"
#include "validator/content_validator.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;

// The metrics of the standard fonts are known, so their dictionaries may leave them out.
constexpr CKeyRule kStandardFontKeys[] = {
    {"Type", Name | Required, Is("Font")},
    {"Subtype", Name},
    {"Name", Name},
    {"BaseFont", Name | Required},
    {"FirstChar", Integer},
    {"LastChar", Integer},
    {"Widths", Numbers},
    {"FontDescriptor", Dictionary},
    {"Encoding", Name | Dictionary},
    {"ToUnicode", Stream},
};

constexpr CKeyRule kType1FontKeys[] = {
    {"Type", Name | Required, Is("Font")},
    {"Subtype", Name},
    {"Name", Name},
    {"BaseFont", Name | Required},
    {"FirstChar", Integer | Required},
    {"LastChar", Integer | Required},
    {"Widths", Numbers | Required},
    {"FontDescriptor", Dictionary | Required},
    {"Encoding", Name | Dictionary},
    {"ToUnicode", Stream},
};

constexpr CKeyRule kTrueTypeFontKeys[] = {
    {"Type", Name | Required, Is("Font")},
    {"Subtype", Name, Is("TrueType")},
    {"Name", Name},
    {"BaseFont", Name | Required},
    {"FirstChar", Integer | Required},
    {"LastChar", Integer | Required},
    {"Widths", Numbers | Required},
    {"FontDescriptor", Dictionary | Required},
    {"Encoding", Name | Dictionary},
    {"ToUnicode", Stream},
};

constexpr CKeyRule kType3FontKeys[] = {
    {"Type", Name | Required, Is("Font")},
    {"Subtype", Name, Is("Type3")},
    {"Name", Name},
    {"FontBBox", Numbers | Required, AtLeast(4)},
    {"FontMatrix", Numbers | Required, AtLeast(6)},
    {"CharProcs", Dictionary | Required},
    {"Encoding", Name | Dictionary | Required},
    {"FirstChar", Integer | Required},
    {"LastChar", Integer | Required},
    {"Widths", Numbers | Required},
    {"Resources", Dictionary, Since(ePDF12)},
    {"ToUnicode", Stream, Since(ePDF12)},
};

struct CFontHook {
  std::string_view subtype;
  bool (CValidator::*hook)(const CObjectPtr&);
};

constexpr CFontHook kFontHooks[] = {
    {"Type1", &CValidator::OnType1Font},       {"MMType1", &CValidator::OnType1Font},
    {"TrueType", &CValidator::OnTrueTypeFont}, {"Type3", &CValidator::OnType3Font},
    {"Type0", &CValidator::OnType0Font},
};

}  // namespace

bool CValidator::HasEmbeddedProgram(const CObjectPtr& font) {
  const CObjectPtr descriptor = font["FontDescriptor"];
  return descriptor.IsDictionary() && (descriptor["FontFile"].IsStream() || descriptor["FontFile2"].IsStream() ||
                                       descriptor["FontFile3"].IsStream());
}

bool CValidator::CheckFont(const CObjectPtr& dictionary, CFont* font) {
  if (font) {
    const CContentValidatorContext* context = GetContentContext();
    if (context && context->isWidgetText && !font->ShowsOnlyItsText()) font->SetFullyEmbedded();
    if (font->HasFontFlag(FontFlagChecked)) return true;
    font->SetFontFlag(FontFlagChecked);
    MarkObject(dictionary.GetObjNumber(), TObjectMark::Examined);
  }
  const CObjectNumberGuard number(m_objectNumber, dictionary);
  const CFontContextDescription description(m_contexts, font);
  // ISO 32000-1, 9.6.1 and 9.7.1: a font is a dictionary. Readers that take no stream there show its text otherwise, or
  // none of it.
  if (dictionary.IsStream()) Report(PDF_E_VALNTYPE, TIssue::PdfReference, {{"key", "Font"}, {"type", "stream"}});
  CheckNameEncoding(dictionary["BaseFont"]);

  const CObjectPtr subtype = dictionary["Subtype"];
  const CFontHook* kind = std::ranges::find(kFontHooks, subtype.GetName(), &CFontHook::subtype);
  if (kind != std::end(kFontHooks)) {
    CheckEncodingOfFont(dictionary, font);
    return (this->*kind->hook)(dictionary);
  }

  if (subtype.IsNull()) {
    Report(PDF_E_KEYREQ, TIssue::PdfReference, {{"key", "Subtype"}});
  } else if (!subtype.IsName()) {
    Report(PDF_E_VALTYPE, TIssue::PdfReference, {{"key", "Subtype"}, {"type", "name"}});
  } else {
    Report(PDF_E_VALREQ, TIssue::PdfReference,
           {{"key", "Subtype"}, {"v1", subtype.GetName()}, {"v2", "Type1 or MMType1 or TrueType or Type3 or Type0"}});
  }
  // The conversion writes a simple font of such a Subtype as the kind that it is read as, by its program, else as a
  // Type 1 font, and repairs what that kind needs, which it has to be told.
  if (m_switches.converterMode && font && !font->IsComposite() && !font->IsCIDFont() &&
      font->GetFontProgramFormat() != FontFormat::Type3) {
    CheckEncodingOfFont(dictionary, font);
    return font->GetFontProgramFormat() == FontFormat::TrueType ? OnTrueTypeFont(dictionary) : OnType1Font(dictionary);
  }
  return true;
}

void CValidator::CheckEncodingOfFont(const CObjectPtr& dictionary, CFont* font) {
  const CObjectPtr encoding = dictionary["Encoding"];
  if (encoding.IsNull()) return;
  const CObjectNumberGuard encodingNumber(m_objectNumber, encoding);
  if (font && font->IsComposite()) {
    CheckCMap(encoding, dictionary);
  } else {
    CheckEncoding(encoding, dictionary);
  }
}

void CValidator::SetFontFlag(const CObjectPtr& dictionary, uint32_t flag) {
  if (CFont* font = CFont::Create(GetDocument(), dictionary)) font->SetFontFlag(flag);
}

bool CValidator::OnResources(const CObjectPtr& resources) {
  for (const auto& [name, dictionary] : resources["Font"].Entries()) {
    if (dictionary.IsNull()) continue;
    CFont* font = CFont::Create(GetDocument(), dictionary);
    if (font) font->SetFullyEmbedded();
    CheckFont(dictionary, font);
  }
  return true;
}

// A Type1 font over a TrueType program is read as the TrueType font that it is, and written as one, so its encoding has
// to meet the rules of a TrueType font.
bool CValidator::OnType1Font(const CObjectPtr& font) {
  const CObjectNumberGuard number(m_objectNumber, font);
  CheckSimpleFontKeys(font, kType1FontKeys);
  CFont* model = CFont::Create(GetDocument(), font);
  if (m_compliance.isPdfA && model && model->GetFontProgramFormat() == FontFormat::TrueType) {
    CheckTrueTypeEncoding(font);
  }
  return CheckDescriptorOf(font, font, TCIDKeyed::No, TFontKind::Type1);
}

bool CValidator::OnTrueTypeFont(const CObjectPtr& font) {
  const CObjectNumberGuard number(m_objectNumber, font);
  CheckSimpleFontKeys(font, kTrueTypeFontKeys);
  if (m_compliance.isPdfA) CheckTrueTypeEncoding(font);
  return CheckDescriptorOf(font, font, TCIDKeyed::No, TFontKind::TrueType);
}

bool CValidator::OnType3Font(const CObjectPtr& font) {
  const CObjectNumberGuard number(m_objectNumber, font);
  CheckKeys(kType3FontKeys, font);
  return CheckDescriptorOf(font, font, TCIDKeyed::No, TFontKind::Type3);
}

// ISO 32000-1, 9.6.2.1: only the standard 14 fonts may leave out their metrics, because a reader knows them. An
// embedded program has metrics of its own, which the font dictionary must state whatever the font's name. They are
// Type 1 fonts known by their PostScript names (9.6.2.2): an alias such as "Arial,Bold", a subset tag or a TrueType
// font of a standard name leaves a reader to guess the widths, and ISO 19005 holds such a font to all its keys.
bool CValidator::IsUnembeddedStandardFont(const CObjectPtr& font) const {
  return m_compliance.code < ePDF20 && !HasEmbeddedProgram(font) && font["Subtype"].EqualsName("Type1") &&
         IsStandardFontName(ZEB::AnsiToWide(font["BaseFont"].GetName()));
}

void CValidator::CheckSimpleFontKeys(const CObjectPtr& font, TKeyTable table) {
  CheckKeys(IsUnembeddedStandardFont(font) ? kStandardFontKeys : table, font);
}

bool CValidator::CheckDescriptorOf(const CObjectPtr& owner, const CObjectPtr& font, TCIDKeyed cidKeyed,
                                   TFontKind kind) {
  const CObjectPtr descriptor = owner["FontDescriptor"];
  return descriptor.IsNull() || OnFontDescriptor(descriptor, font, cidKeyed, kind);
}

}  // namespace PDF
