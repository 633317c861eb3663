// SPDX-License-Identifier: Apache-2.0
// Font descriptors, and what the rules of all embedded programs share.
#include "fonts/pdf/font.h"
#include "pdf/objects/syntax/generator.h"
#include "validator/rules/subset_tag.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;

// `metrics` and `capHeight` are Required or 0. The entries that only some descriptors have follow in their own tables.
template <uint32_t metrics, uint32_t capHeight>
constexpr CKeyRule kDescriptorKeys[] = {
    {"Type", Name | Required, Is("FontDescriptor")},
    {"FontName", Name | Required},
    {"FontFamily", String, Since(ePDF15)},
    {"FontStretch", Name, Since(ePDF15)},
    {"FontWeight", Number, Since(ePDF15)},
    {"Flags", Integer | Required},
    {"FontBBox", TolerantNumbers | metrics, AtLeast(4)},
    {"ItalicAngle", TolerantNumber | Required},
    {"Ascent", TolerantNumber | metrics},
    {"Descent", TolerantNumber | metrics},
    {"Leading", TolerantNumber},
    {"CapHeight", TolerantNumber | capHeight},
    {"XHeight", TolerantNumber},
    {"StemV", TolerantNumber | metrics},
    {"StemH", TolerantNumber},
    {"AvgWidth", TolerantNumber},
    {"MaxWidth", TolerantNumber},
    {"MissingWidth", Number},
};

constexpr CKeyRule kSimpleDescriptorKeys[] = {
    {"FontFile", Stream},
    {"FontFile2", Stream, Since(ePDF11)},
    {"FontFile3", Stream, Since(ePDF12)},
    {"CharSet", String, Since(ePDF11)},
};

constexpr CKeyRule kCIDDescriptorKeys[] = {
    {"FontFile2", Stream, Since(ePDF11)},
    {"FontFile3", Stream, Since(ePDF12)},
    {"Style", Dictionary},
    {"Lang", Name},
    {"FD", Dictionary},
    {"CIDSet", Stream},
};

// ISO 32000-1, table 127: a font file's Subtype, which only FontFile3 needs, names a compact or an OpenType program
// (ISO 19005-2, 6.2.11.2). ISO 19005-1, 6.3.2, holds fonts to PDF 1.4, whose font files know a Subtype only for the
// programs of FontFile3 (PDF Reference 1.4, table 5.23).
bool HasUnknownSubtype(const CObjectPtr& file, int part) {
  const CObjectPtr subtype = file["Subtype"];
  if (subtype.IsNull()) return false;
  return part == 1 ? !subtype.EqualsAnyName({"Type1C", "CIDFontType0C"})
                   : !subtype.EqualsAnyName({"Type1C", "CIDFontType0C", "OpenType"});
}

TKeyTable GetMetricsKeys(TCIDKeyed cidKeyed, TFontKind kind, int flags) {
  if (cidKeyed == TCIDKeyed::No && kind == TFontKind::Type3) return kDescriptorKeys<0, 0>;
  if (cidKeyed == TCIDKeyed::No && !(flags & FontFlag::kNonsymbolic)) return kDescriptorKeys<Required, 0>;
  return kDescriptorKeys<Required, Required>;
}

}  // namespace

TKeyTable GetFontDescriptorKeys() { return kDescriptorKeys<0, 0>; }
TKeyTable GetCIDFontDescriptorKeys() { return kCIDDescriptorKeys; }

bool CValidator::OnFontDescriptor(const CObjectPtr& descriptor, const CObjectPtr& font, TCIDKeyed cidKeyed,
                                  TFontKind kind) {
  if (descriptor.IsNull()) return true;
  const CObjectNumberGuard number(m_objectNumber, descriptor);
  const CFontDescriptorContextDescription description(m_contexts);
  CFont* model = CFont::Create(GetDocument(), font);
  // ISO 32000-1, 9.8.1: a font descriptor is a dictionary, which readers do not take from a stream.
  if (descriptor.IsStream()) {
    Report(PDF_E_VALNTYPE, TIssue::PdfReference, {{"key", "FontDescriptor"}, {"type", "stream"}});
  }

  const int flags = descriptor["Flags"].GetIntegerValue();
  CheckKeys(GetMetricsKeys(cidKeyed, kind, flags), descriptor);
  CheckNameEncoding(descriptor["FontName"]);
  CheckKeys(cidKeyed == TCIDKeyed::Yes ? TKeyTable(kCIDDescriptorKeys) : TKeyTable(kSimpleDescriptorKeys), descriptor);

  const bool isSymbolic = flags & FontFlag::kSymbolic;
  const bool isAmbiguous = isSymbolic == static_cast<bool>(flags & FontFlag::kNonsymbolic);
  if (isAmbiguous) {
    Report(isSymbolic ? PDF_W_VALREQ : PDF_E_VALREQ, TIssue::Fonts,
           {{"key", "Flags"}, {"v1", flags}, {"v2", "either symbolic or non-symbolic"}});
  }

  const auto requireKind = [&](std::string_view key, TFontKind expected) {
    if (kind == expected) return;
    if (model) model->SetFontFlag(FontFlagProgramMismatch);
    Report(PDF_E_FONTFILE, TIssue::Fonts, {{"attr", key}, {"type", static_cast<int>(kind)}});
  };
  const CObjectPtr type1 = descriptor["FontFile"];
  const CObjectPtr trueType = descriptor["FontFile2"];
  const CObjectPtr other = descriptor["FontFile3"];
  // A Subtype that a Type 1 or TrueType program may not have (OpenType at PDF/A-1, say) goes when the program is
  // written anew.
  for (const CObjectPtr& file : {type1, trueType}) {
    if (!m_compliance.isPdfA || !HasUnknownSubtype(file, m_compliance.part)) continue;
    if (model) model->SetFontFlag(FontFlagProgramMismatch);
    const CObjectPtr subtype = file["Subtype"];
    const std::string value = subtype.IsName() ? std::string(subtype.GetName()) : CGenerator::ObjectToText(subtype);
    Report(PDF_W_VALPROHIB, TIssue::Fonts, {{"key", "Subtype"}, {"val", value}});
  }
  if (!type1.IsNull()) {
    requireKind("FontFile", TFontKind::Type1);
    CheckType1Program(type1, model);
  }
  if (!trueType.IsNull()) {
    requireKind("FontFile2", TFontKind::TrueType);
    if (cidKeyed == TCIDKeyed::No && isAmbiguous) {
      Report(PDF_E_VALPROHIB, TIssue::Fonts, {{"key", "Flags"}, {"val", flags}});
    }
    CheckTrueTypeProgram(trueType, model);
  }
  if (!other.IsNull()) CheckFontFile3(other, model);

  // ISO 19005-1, 6.3.5: a Type 1 font or a CIDFont whose name says it is a subset lists its glyphs, also where no
  // program is embedded, as for text that is not shown.
  const bool hasProgram = !(type1.IsNull() && trueType.IsNull() && other.IsNull());
  if (m_compliance.part == 1 && (hasProgram || cidKeyed == TCIDKeyed::Yes || kind == TFontKind::Type1)) {
    CheckSubsetDescriptor(descriptor, font, cidKeyed, kind);
  }
  return true;
}

// ISO 19005-1, 6.3.5: a subset lists its glyphs.
void CValidator::CheckSubsetDescriptor(const CObjectPtr& descriptor, const CObjectPtr& font, TCIDKeyed cidKeyed,
                                       TFontKind kind) {
  const bool isSimple = cidKeyed == TCIDKeyed::No;
  const bool baseFontIsTagged = HasTaggedBaseFont(font);
  if ((!baseFontIsTagged && !HasSubsetTag(descriptor["FontName"])) || (isSimple && kind == TFontKind::TrueType)) return;

  SetFontFlag(font, isSimple ? FontFlagTaggedSimpleFont : FontFlagTaggedCIDFont);
  const std::string_view key = isSimple ? "CharSet" : "CIDSet";
  if (baseFontIsTagged && descriptor[key].IsNull()) Report(PDF_E_KEYREQ, TIssue::Fonts, {{"key", key}});
}

// False if the metadata rules stop.
bool CValidator::CheckFontFileDictionary(const CObjectPtr& file, TKeyTable table) {
  CheckKeys(table, file);
  if (const CObjectPtr metadata = file["Metadata"]; metadata.IsStream()) return OnMetadataStream(metadata);
  if (m_compliance.isPdfA) Report(PDF_I_KEYRECOMM, TIssue::Metadata, {{"key", "Metadata"}});
  return true;
}

void CValidator::ReportUnreadableProgram(CFont& font) {
  font.SetFontFlag(font.GetFontProgramFromDescriptor() ? FontFlagProgramMismatch : FontFlagProgramDefect);
  Report(PDF_E_FONTPROG, TIssue::Fonts, {{"font", font.GetReadableBaseFont()}});
}

void CValidator::ReportRepairableProgram(CFont& font, uint32_t flag, uint32_t code, ZEB::TErrorProperties properties) {
  font.SetFontFlag(flag);
  if (!m_compliance.isPdfA || m_switches.converterMode) Report(code, TIssue::Fonts, properties);
}

// ISO 32000-1, 9.9 (Table 126): a font file holds one font, and a reader that takes a collection for none finds no
// glyphs (ISO 19005-2, 6.2.11.4.1).
void CValidator::ReportFaceOfCollection(CFont& font) {
  const std::u16string name = font.GetReadableBaseFont();
  ReportRepairableProgram(font, FontFlagProgramDefect, SVAL_W_FPCORRUPT, {{"font", name}});
  if (m_compliance.isPdfA) Report(PDF_E_FONTPROG, TIssue::Fonts, {{"font", name}});
}

}  // namespace PDF
