// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <utility>

#include "base/ascii.h"
#include "base/error_codes.h"
#include "base/unicode.h"
#include "pdf/document/metadata/info_entries.h"
#include "pdf/document/metadata/metadata.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/limits.h"
#include "pdf/objects/pdf_doc_encoding.h"
#include "pdf/objects/text_string.h"
#include "xmp/packet.h"
#include "xmp/xml/characters.h"

namespace PDF {
namespace {

using enum XMP::TWellKnownNamespace;
using TText = CMetadata::TText;

XMP::CNode* FindProperty(const XMP::CMeta* meta, XMP::TWellKnownNamespace schema, std::u16string_view name) {
  return meta ? meta->FindProperty(meta->GetWellKnownNamespace(schema), name) : nullptr;
}

void RemoveProperty(XMP::CMeta& meta, XMP::TWellKnownNamespace schema, std::u16string_view name) {
  if (!name.empty()) meta.RemoveProperty(meta.GetWellKnownNamespace(schema), name);
}

XMP::CNodePtr CreateTextNode(XMP::CMeta& meta, TInfoKind kind, std::u16string_view text) {
  if (kind == TInfoKind::Text) return meta.CreateLiteral(text);
  const bool hasLanguage = kind == TInfoKind::LanguageAlternative;
  const auto array = meta.CreateArray(hasLanguage ? XMP::TArrayKind::eAlt : XMP::TArrayKind::eSeq);
  array->Append(meta.CreateLiteral(text, hasLanguage ? XMP::kDefaultLanguage : u""));
  return array;
}

// ISO 19005-1, 6.7.3: both sides hold the same date. A PDF date has no fraction of a second, and one without month
// or day means the first (ISO 32000-1, 7.9.4), where an XMP date of a year or a month says only that year or month.
// A time that Info writes with its seconds has them in XMP too, so that both state the same fields. True if the date
// had to change.
bool MakeEquivalentToInfo(ZEB::CDate& date) {
  bool changed = false;
  if (date.fields.Has(ZEB::TDateField::Millisecond)) {
    date.millisecond = 0;
    date.fields = date.fields.Without(ZEB::TDateField::Millisecond);
    changed = true;
  }
  for (const auto& [field, value] :
       {std::pair{ZEB::TDateField::Month, &date.month}, {ZEB::TDateField::Day, &date.day}}) {
    if (date.fields.Has(field)) continue;
    *value = 1;
    date.fields.Set(field);
    changed = true;
  }
  if (date.fields.Has(ZEB::TDateField::Hour) && !date.fields.Has(ZEB::TDateField::Second)) {
    date.second = 0;
    date.fields.Set(ZEB::TDateField::Second);
    changed = true;
  }
  return changed;
}

// A text string may name the language of what follows: an escape character, a language code of two letters, perhaps
// a country code of two more, and another escape character (ISO 32000-1, 7.9.2.2). That is no part of the text. The
// codes are bytes of ASCII, so in UTF-16 each fills one unit; some producers write each letter as a unit of its own.
bool IsLetterPair(char16_t unit) { return ZEB::IsAlpha(unit >> 8) && ZEB::IsAlpha(unit & 0xFF); }

bool IsLanguageCode(std::u16string_view code) {
  const bool isInUnits =
      (code.size() == 2 || code.size() == 4) && std::ranges::all_of(code, [](char16_t c) { return ZEB::IsAlpha(c); });
  return isInUnits || ((code.size() == 1 || code.size() == 2) && std::ranges::all_of(code, IsLetterPair));
}

std::u16string WithoutLanguageEscapes(std::u16string text) {
  constexpr char16_t kEscape = u'\x1B';
  for (size_t start = text.find(kEscape); start != std::u16string::npos; start = text.find(kEscape, start)) {
    const size_t end = text.find(kEscape, start + 1);
    if (end == std::u16string::npos) break;
    const std::u16string_view code = std::u16string_view(text).substr(start + 1, end - start - 1);
    if (IsLanguageCode(code)) {
      text.erase(start, code.size() + 2);
    } else {
      start = end;
    }
  }
  return text;
}

// The whole text of an Info entry: a zero inside it blanks one character, and what follows it is kept.
std::u16string GetWholeInfoText(const CObjectPtr& value) {
  return WithoutLanguageEscapes(CTextString(value.GetStringValue()).GetWholeUnicode());
}

// The text of an Info entry as XMP can hold it.
std::u16string GetInfoValue(const CObjectPtr& value) { return XML::BlankNonXmlCharacters(GetWholeInfoText(value)); }

// Null if the Info value says nothing.
XMP::CNodePtr CreateNodeFromInfo(XMP::CMeta& meta, TInfoKind kind, const CObjectPtr& value) {
  if (GetWholeInfoText(value).empty()) return nullptr;
  if (kind != TInfoKind::Date) return CreateTextNode(meta, kind, GetInfoValue(value));
  const ZEB::CDate date = ReadDate(value);
  return date.IsSet() ? meta.CreateLiteral(date) : nullptr;
}

// A null node removes the property. Its aliases go in either case.
void ReplaceProperty(XMP::CMeta& meta, const CInfoMapping& mapping, XMP::CNodePtr node) {
  if (node) {
    meta.SetProperty(UseSchema(meta, mapping.schema), mapping.property, std::move(node));
  } else {
    RemoveProperty(meta, mapping.schema, mapping.property);
  }
  RemoveProperty(meta, eBasic, mapping.basicAlias);
  RemoveProperty(meta, ePdf, mapping.pdfAlias);
}

void SetSingleKeywords(XMP::CMeta& meta, std::u16string_view keywords) {
  const auto bag = meta.CreateBag();
  SplitKeywords(keywords, meta, *bag);
  meta.SetProperty(UseSchema(meta, eDublinCore), u"subject", bag);
}

// Makes the first alternative the default one if none is.
TText GetDefaultAlternative(XMP::CAlt& alternatives) {
  const XMP::CNode* first = alternatives.GetAt(0);
  if (first && first->GetText() && !alternatives.FindByLanguage(XMP::kDefaultLanguage)) {
    const auto item = alternatives.GetMeta().CreateLiteral(*first->GetText(), XMP::kDefaultLanguage);
    if (static_cast<const XMP::CLiteral*>(first)->GetLanguage().empty()) {
      alternatives.SetAt(0, item);
    } else {
      alternatives.InsertAt(0, item);
    }
  }
  return alternatives.GetLangValue(XMP::kDefaultLanguage);
}

// A text of blanks and line ends, which readers show as no text at all.
bool IsBlankText(std::u16string_view text) {
  return std::ranges::all_of(text, [](char16_t c) { return ZEB::IsSpace(c); });
}

// A blank text, or an array of nothing but blank texts. Where XMP holds only that, the Info entry is the one value
// the document has, and XMP takes it as it does where the property is missing.
bool SaysNothing(const XMP::CNode& property) {
  if (const auto* literal = dynamic_cast<const XMP::CLiteral*>(&property)) return IsBlankText(literal->GetValue());
  const auto* array = dynamic_cast<const XMP::CArray*>(&property);
  if (!array) return false;
  for (size_t position = 0; position < array->GetSize(); ++position) {
    const auto* item = dynamic_cast<const XMP::CLiteral*>(array->GetAt(position));
    if (!item || !IsBlankText(item->GetValue())) return false;
  }
  return true;
}

// The text that readers take for the default: that of the x-default item, else that of the first item.
TText GetShownDefault(const XMP::CAlt& alternatives) {
  if (const XMP::CLiteral* item = alternatives.FindByLanguage(XMP::kDefaultLanguage)) return item->GetValue();
  const XMP::CNode* first = alternatives.GetAt(0);
  return first ? first->GetText() : std::nullopt;
}

// The default of an alternative that is blank beside texts of other languages takes the Info text, which would
// otherwise be lost to both sides; the other languages stay as they are.
void FillBlankDefault(XMP::CNode& property, const CObjectPtr& value) {
  auto* alternatives = dynamic_cast<XMP::CAlt*>(&property);
  const std::u16string text = GetInfoValue(value);
  const TText shown = alternatives && !text.empty() ? GetShownDefault(*alternatives) : std::nullopt;
  if (!shown || !IsBlankText(*shown)) return;
  GetDefaultAlternative(*alternatives);
  const XMP::CLiteral* blank = alternatives->FindByLanguage(XMP::kDefaultLanguage);
  const auto items = alternatives->GetItems();
  const auto found = std::ranges::find_if(items, [blank](const XMP::CNodePtr& item) { return item.Get() == blank; });
  alternatives->SetAt(found - items.begin(), alternatives->GetMeta().CreateLiteral(text, XMP::kDefaultLanguage));
}

TText GetInfoText(XMP::CNode& property, TInfoKind kind) {
  if (kind == TInfoKind::LanguageAlternative) {
    auto* alternatives = dynamic_cast<XMP::CAlt*>(&property);
    return alternatives ? GetDefaultAlternative(*alternatives) : std::nullopt;
  }
  if (kind == TInfoKind::OrderedArray) {
    const auto* sequence = dynamic_cast<const XMP::CSeq*>(&property);
    return sequence && sequence->GetAt(0) ? sequence->GetAt(0)->GetText() : std::nullopt;
  }
  return property.GetText();
}

// True if XMP holds the value under the old name that the row's setter removes. An old text that says nothing holds
// no value; an old date that says nothing is removed by the repair, with a report of its own.
bool HasAlias(const XMP::CMeta& meta, const CInfoMapping& mapping) {
  for (const auto& [schema, name] : {std::pair{eBasic, mapping.basicAlias}, std::pair{ePdf, mapping.pdfAlias}}) {
    const XMP::CNode* alias = name.empty() ? nullptr : FindProperty(&meta, schema, name);
    if (alias && (mapping.kind == TInfoKind::Date || !SaysNothing(*alias))) return true;
  }
  return false;
}

// A date of nothing but blanks and its "D:" prefix, which writers leave where they know no date.
bool IsBlankDate(std::u16string_view text) {
  text.remove_prefix(std::ranges::find_if_not(text, [](char16_t c) { return ZEB::IsSpace(c); }) - text.begin());
  if (text.starts_with(u"D:")) text.remove_prefix(2);
  return IsBlankText(text);
}

// ISO 32000-1, 14.3.3: these entries are text strings, the dates among them in the form of 7.9.4. A value of another
// kind, or a text that is no date where a date goes, says nothing that either side can keep, and is told lost as a
// metadata value is. Only an empty or blank text, or a blank date, says nothing. Where XMP keeps the value under its
// old name, nothing is lost; and a blank XMP date is removed with a report of its own, which is the one this loss gets.
void ReportUnreadableEntry(XMP::CMeta& meta, const CInfoMapping& mapping, const CObjectPtr& value,
                           const XMP::CNode* property) {
  const bool isDate = mapping.kind == TInfoKind::Date;
  if (value.IsNull() || (value.IsString() && (!isDate || IsBlankDate(GetWholeInfoText(value))))) return;
  if (HasAlias(meta, mapping) || (isDate && property)) return;
  std::u16string path(meta.GetPrefix(UseSchema(meta, mapping.schema)));
  path.append(u":").append(mapping.property);
  const std::string cause =
      "because the Info entry " + std::string(mapping.key) + (isDate ? " is not a date" : " is not text");
  meta.ReportError(XMP_W_SREP_RM, {{"XmpPath", path}, {"cause", cause}});
}

// A null value deletes the entry.
void StoreEntry(const CObjectPtr& info, std::string_view key, CObjectPtr value) {
  if (value) {
    info.AddEntry(key, std::move(value));
  } else if (info.Has(key)) {
    info.DeleteEntry(key);
  }
}

std::optional<ZEB::CDate> ParseDate(TText text, ZEB::TDateForm form) {
  ZEB::CDate date;
  if (!text || text->empty() || !date.ParseKeepingTimeW(*text, form)) return std::nullopt;
  return date;
}

std::optional<bool> ParseBoolean(TText text) {
  if (text != u"True" && text != u"False") return std::nullopt;
  return text == u"True";
}

}  // namespace

void CMetadata::SyncInfoAndXMP() {
  XMP::CMeta* meta = GetMeta();
  if (!m_info || !meta) return;
  SetModified();
  for (const CInfoMapping& mapping : GetInfoMappings()) SyncEntry(mapping);
  if (const std::optional<bool> trapped = GetTrapped()) {
    SetTrapped(trapped);
  } else if (const XMP::CNode* property = FindProperty(meta, ePdf, u"Trapped");
             property && property->GetText() == u"Unknown" && GetCompliance().isPdfA) {
    // "Unknown" says what no value says (ISO 32000-1, table 317), and the schemas of PDF/A have no pdf:Trapped.
    RemoveProperty(*meta, ePdf, u"Trapped");
  }
  const XMP::CNode* keywords = FindProperty(meta, ePdf, u"Keywords");
  if (keywords && !keywords->GetText().value_or(u"").empty() && !FindProperty(meta, eDublinCore, u"subject")) {
    SetSingleKeywords(*meta, *keywords->GetText());
  }
  for (const XMP::TWellKnownNamespace schema : {eBasic, ePdf, eDublinCore}) UseSchema(*meta, schema);
}

void CMetadata::SyncEntry(const CInfoMapping& mapping) {
  XMP::CMeta& meta = *GetMeta();
  XMP::CNode* property = FindProperty(&meta, mapping.schema, mapping.property);
  const CObjectPtr value = m_info[mapping.key];
  if (!property || SaysNothing(*property)) {
    if (XMP::CNodePtr node = CreateNodeFromInfo(meta, mapping.kind, value)) {
      property = meta.SetProperty(UseSchema(meta, mapping.schema), mapping.property, std::move(node));
    } else {
      ReportUnreadableEntry(meta, mapping, value, property);
    }
  } else if (mapping.kind == TInfoKind::LanguageAlternative) {
    FillBlankDefault(*property, m_info[mapping.key]);
  }
  // A text property of another form than its own, such as a structure where a text goes, yields no Info text. The
  // Info text stays until the repair makes the property readable or removes it, when XMP takes the Info text as it
  // does where the property is missing; otherwise the one readable value would be lost to both sides.
  if (property && mapping.kind != TInfoKind::Date && !IsInfoDeprecated() && !GetInfoText(*property, mapping.kind) &&
      value.IsString() && !GetWholeInfoText(value).empty()) {
    return;
  }
  StoreEntry(m_info, mapping.key, nullptr);
  if (!property) return;
  if (mapping.kind != TInfoKind::Date) {
    const std::u16string_view text = IsInfoDeprecated() ? u"" : GetInfoText(*property, mapping.kind).value_or(u"");
    if (CObjectPtr string = text.empty() ? CObjectPtr() : MakeInfoText(text)) {
      m_info.AddEntry(mapping.key, std::move(string));
    }
  } else if (std::optional<ZEB::CDate> date = property->GetDate()) {
    if (GetCompliance().isPdfA && GetCompliance().part == 1 && MakeEquivalentToInfo(*date)) {
      meta.SetProperty(UseSchema(meta, mapping.schema), mapping.property,
                       meta.CreateLiteral(date->FormatW(ZEB::TDateForm::Xmp)));
    }
    m_info.AddEntry(mapping.key, MakeDateString(*date));
  } else if (XMP::CNodePtr node = CreateNodeFromInfo(meta, mapping.kind, value)) {
    // An XMP date that cannot be read gives way to the readable Info date, which would otherwise be lost to both
    // sides.
    if (ZEB::IsReported(property, XMP_I_SREP_CHVAL)) {
      property->ReportError(XMP_I_SREP_CHVAL, {{"oldvalue", property->GetText().value_or(u"")},
                                               {"newvalue", node->GetText().value_or(u"")}});
    }
    meta.SetProperty(UseSchema(meta, mapping.schema), mapping.property, std::move(node));
    SyncEntry(mapping);
  } else {
    property->ReportError(XMP_W_SREP_RM, {{"cause", "because it is invalid"}});
    RemoveProperty(meta, mapping.schema, mapping.property);
  }
}

// A string of PDF/A holds no more bytes than its part allows (ISO 19005-1, 6.1.12; ISO 19005-2, 6.1.13). At PDF/A-1
// Info and XMP must agree, so a text too long for Info is left to XMP, which keeps it whole; from PDF/A-2 on Info
// takes the longest beginning that fits, cut between characters. Null where Info gets nothing.
CObjectPtr CMetadata::MakeInfoText(std::u16string_view text) const {
  CObjectPtr string = MakeTextString(text);
  const CCompliance& compliance = GetCompliance();
  const size_t limit = compliance.part == 1 ? Limits::kMaxStringLengthOfPart1 : Limits::kMaxStringLength;
  if (!compliance.isPdfA || string.GetStringValue().size() <= limit) return string;
  if (compliance.part == 1) return {};
  // PDFDocEncoding takes a byte for each character, UTF-16 two and two more for its byte-order mark. Where the
  // beginning of that size needs UTF-16, the characters before the first that PDFDocEncoding lacks may still be more
  // than UTF-16 holds.
  size_t length = std::min(text.size(), limit);
  if (MakeTextString(text.substr(0, length)).GetStringValue().size() > limit) {
    const std::u16string_view head = text.substr(0, length);
    const auto inPDFDoc = std::ranges::find_if(head, [](char16_t unit) { return !GetPDFDocCode(unit); });
    length = std::max(static_cast<size_t>(inPDFDoc - head.begin()), (limit - 2) / 2);
  }
  if (ZEB::IsHighSurrogate(text[length - 1])) --length;
  return MakeTextString(text.substr(0, length));
}

XMP::CMeta* CMetadata::GetMetaForSetter(TSetterMode mode) {
  SetModified();
  return GetMeta(mode.Has(TSetterFlag::CreateXMP) || NeedsXMP() || GetCompliance().code == ePDFUnk);
}

CObjectPtr CMetadata::GetInfoForSetter(bool hasValue, TSetterMode mode) {
  const bool create = hasValue && (mode.Has(TSetterFlag::ForceInfo) || !m_packet);
  return GetInfo(create ? TIfMissing::Create : TIfMissing::Skip);
}

void CMetadata::SetText(std::string_view key, TText value, TSetterMode mode) {
  const CInfoMapping& mapping = *FindInfoMapping(key);
  // Both sides get the same text, so that they compare equal.
  const std::u16string text = XML::BlankNonXmlCharacters(value.value_or(u""));
  if (XMP::CMeta* meta = GetMetaForSetter(mode)) {
    ReplaceProperty(*meta, mapping, value ? CreateTextNode(*meta, mapping.kind, text) : nullptr);
    if (key == "Keywords") value ? SetSingleKeywords(*meta, text) : RemoveProperty(*meta, eDublinCore, u"subject");
  }
  const bool isForced = mode.Has(TSetterFlag::ForceInfo) && key != "Author";
  const bool isListed = value && (isForced || !IsInfoDeprecated());
  StoreEntry(GetInfoForSetter(value.has_value(), mode), key, isListed ? MakeInfoText(text) : nullptr);
}

void CMetadata::SetDate(std::string_view key, const std::optional<ZEB::CDate>& value, TSetterMode mode) {
  // An XMP date with an hour gives a time zone, UTC where the date has none, and a PDF date with a zone gives its
  // seconds. Both sides then say the same instant, zone and fields (ISO 19005-1, 6.7.3).
  std::optional<ZEB::CDate> date = value;
  if (value) date = ParseDate(value->FormatW(ZEB::TDateForm::Xmp), ZEB::TDateForm::Xmp).value_or(*value);
  if (date && date->fields.Has(ZEB::TDateField::Hour)) date->fields.Set(ZEB::TDateField::Second);
  if (date && GetCompliance().isPdfA && GetCompliance().part == 1) MakeEquivalentToInfo(*date);
  if (XMP::CMeta* meta = GetMetaForSetter(mode)) {
    ReplaceProperty(*meta, *FindInfoMapping(key), date ? meta->CreateLiteral(*date) : nullptr);
  }
  StoreEntry(GetInfoForSetter(date.has_value(), mode), key, date ? MakeDateString(*date) : nullptr);
}

void CMetadata::SetTitle(TText value, TSetterMode mode) { SetText("Title", value, mode); }
void CMetadata::SetAuthor(TText value, TSetterMode mode) { SetText("Author", value, mode); }
void CMetadata::SetSubject(TText value, TSetterMode mode) { SetText("Subject", value, mode); }
void CMetadata::SetCreator(TText value, TSetterMode mode) { SetText("Creator", value, mode); }
void CMetadata::SetProducer(TText value, TSetterMode mode) { SetText("Producer", value, mode); }
void CMetadata::SetKeywords(TText value, TSetterMode mode) { SetText("Keywords", value, mode); }

void CMetadata::SetCreationDate(const std::optional<ZEB::CDate>& value, TSetterMode mode) {
  SetDate("CreationDate", value, mode);
}

void CMetadata::SetModDate(const std::optional<ZEB::CDate>& value, TSetterMode mode) {
  SetDate("ModDate", value, mode);
}

// The schemas that PDF/A predefines have no pdf:Trapped, so there the value lives in Info alone.
void CMetadata::SetTrapped(std::optional<bool> value, TSetterMode mode) {
  SetModified();
  const bool isPdfA = GetCompliance().isPdfA;
  if (XMP::CMeta* meta =
          GetMeta(mode.Has(TSetterFlag::CreateXMP) || IsInfoDeprecated() || GetCompliance().code == ePDFUnk)) {
    if (value && !isPdfA) {
      meta->SetProperty(UseSchema(*meta, ePdf), u"Trapped", meta->CreateLiteral(*value));
    } else {
      RemoveProperty(*meta, ePdf, u"Trapped");
    }
  }
  if (isPdfA) mode.Set(TSetterFlag::ForceInfo);
  const bool isListed = value && (mode.Has(TSetterFlag::ForceInfo) || !IsInfoDeprecated());
  StoreEntry(GetInfoForSetter(value.has_value(), mode), "Trapped",
             isListed ? MakeName(*value ? "True" : "False") : nullptr);
}

bool CMetadata::SetInfoEntry(std::u16string_view wideKey, TText value) {
  SetModified();
  const std::string key = ZEB::WideToAnsi(wideKey);
  const CInfoMapping* mapping = FindInfoMapping(key);
  if (value && !IsInfoValue(key, *value)) return false;
  if (key == "Trapped") {
    SetTrapped(ParseBoolean(value), TSetterFlag::ForceInfo);
  } else if (!mapping) {
    GetInfo(TIfMissing::Create).AddEntry(key, MakeTextString(value.value_or(u"")));
  } else if (mapping->kind == TInfoKind::Date) {
    SetDate(key, ParseDate(value, ZEB::TDateForm::Pdf), TSetterFlag::ForceInfo);
  } else {
    SetText(key, value, TSetterFlag::ForceInfo);
  }
  return true;
}

// ISO 19005-2, 6.6.3: from PDF/A-2 on a reader ignores Info.
CObjectPtr CMetadata::GetFallbackEntry(std::string_view key) const {
  return GetCompliance().part < 2 ? m_info[key] : nullptr;
}

std::optional<ZEB::CDate> CMetadata::GetDate(std::string_view key) const {
  const CInfoMapping& mapping = *FindInfoMapping(key);
  const XMP::CNode* property = FindProperty(GetMeta(), mapping.schema, mapping.property);
  if (!property && !GetCompliance().isPdfA) property = FindProperty(GetMeta(), ePdf, mapping.pdfAlias);
  if (property) return ParseDate(property->GetText(), ZEB::TDateForm::Xmp);
  return ParseDate(GetFallbackEntry(key).GetText(), ZEB::TDateForm::Pdf);
}

std::optional<ZEB::CDate> CMetadata::GetCreationDate() const { return GetDate("CreationDate"); }

std::optional<ZEB::CDate> CMetadata::GetModDate() const { return GetDate("ModDate"); }

std::optional<std::u16string> CMetadata::GetProducer() const {
  if (const XMP::CNode* property = FindProperty(GetMeta(), ePdf, u"Producer")) {
    return std::optional<std::u16string>(property->GetText());
  }
  std::u16string text = GetFallbackEntry("Producer").GetText();
  return text.empty() ? std::nullopt : std::optional(std::move(text));
}

std::optional<bool> CMetadata::GetTrapped() const {
  if (const XMP::CNode* property = FindProperty(GetMeta(), ePdf, u"Trapped")) {
    if (const std::optional<bool> trapped = ParseBoolean(property->GetText())) return trapped;
  }
  return ParseBoolean(ZEB::Latin1ToWide(GetFallbackEntry("Trapped").GetName()));
}

}  // namespace PDF
