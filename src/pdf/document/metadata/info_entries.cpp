// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/metadata/info_entries.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/error_codes.h"
#include "pdf/objects/text_string.h"

namespace PDF {
namespace {

using enum XMP::TWellKnownNamespace;
using ZEB::TDateField;

constexpr CInfoMapping kMappings[] = {
    {"Title", eDublinCore, u"title", TInfoKind::LanguageAlternative, u"Title", u"Title"},
    {"Author", eDublinCore, u"creator", TInfoKind::OrderedArray, u"Author", u"Author"},
    {"Subject", eDublinCore, u"description", TInfoKind::LanguageAlternative, u"Description", u"Subject"},
    {"Creator", eBasic, u"CreatorTool", TInfoKind::Text, {}, u"Creator"},
    {"CreationDate", eBasic, u"CreateDate", TInfoKind::Date, {}, u"CreationDate"},
    {"Keywords", ePdf, u"Keywords", TInfoKind::Text},
    {"ModDate", eBasic, u"ModifyDate", TInfoKind::Date, {}, u"ModDate"},
    {"Producer", ePdf, u"Producer", TInfoKind::Text},
};

constexpr ZEB::TDateFields kZoneFields = {TDateField::ZoneHours, TDateField::ZoneMinutes};
constexpr ZEB::TDateFields kStatedFields = ZEB::kAllDateFields.Without(TDateField::Weekday);

enum class TMatch { Equal, Different, DifferentFields };

std::u16string_view GetUsualPrefix(XMP::TWellKnownNamespace schema) {
  return schema == eDublinCore ? u"dc" : schema == eBasic ? u"xmp" : u"pdf";
}

// Readers take different ones of several default items, so they say nothing for sure.
bool HasOneDefault(const XMP::CAlt& alternatives) {
  return std::ranges::count_if(alternatives.GetItems(), [](const XMP::CNodePtr& item) {
           const auto* literal = dynamic_cast<const XMP::CLiteral*>(item.Get());
           return literal && literal->GetLanguage() == XMP::kDefaultLanguage;
         }) == 1;
}

std::optional<std::u16string_view> GetComparedText(const XMP::CNode& property, TInfoKind kind,
                                                   const CInfoCheckOptions& options) {
  const auto* alternatives = dynamic_cast<const XMP::CAlt*>(&property);
  if (alternatives && kind == TInfoKind::LanguageAlternative) {
    if (!HasOneDefault(*alternatives)) return std::nullopt;
    return alternatives->GetLangValue(XMP::kDefaultLanguage);
  }
  const auto* sequence = dynamic_cast<const XMP::CSeq*>(&property);
  if (!sequence || kind != TInfoKind::OrderedArray) return property.GetText();
  const XMP::CNode* first = sequence->GetAt(0);
  return first && (!options.part1 || sequence->GetSize() == 1) ? first->GetText() : std::nullopt;
}

// ISO 32000-1, 7.9.4: a field is present only with all that precede it. A zone after the minutes is read by others
// as the seconds, so such a date says something else to them.
bool HasZoneWithoutSeconds(const ZEB::CDate& date) {
  return date.fields.HasAny(kZoneFields) && !date.fields.Has(TDateField::Second);
}

// ISO 32000-1, 7.9.4: a date is "D:" and the digits of YYYYMMDDHHmmSS, of which every field after the year may be
// left out, then perhaps a zone: Z, + or - and HH'mm', of which the apostrophes and fields may be left out too. A
// text in another form, with the separators of ISO 8601, without the prefix, with a zone "+0100" or with more behind
// it, is no PDF date however well a conversion reads it: Info does not say what XMP says, and other readers take
// another time from it or none.
bool IsWrittenAsPdfDate(std::u16string_view infoText) {
  if (!infoText.starts_with(u"D:")) return false;
  infoText.remove_prefix(2);
  const auto takeDigits = [&infoText](size_t most) {
    const size_t count = std::min<size_t>(std::ranges::find_if_not(infoText, ZEB::IsDigit) - infoText.begin(), most);
    infoText.remove_prefix(count);
    return count;
  };
  const auto takeOne = [&infoText](char16_t c) {
    const bool found = infoText.starts_with(c);
    if (found) infoText.remove_prefix(1);
    return found;
  };
  const size_t digits = takeDigits(14);
  if (digits < 4 || digits % 2 != 0) return false;
  if (takeOne(u'Z') || takeOne(u'+') || takeOne(u'-')) {
    // Minutes, and the apostrophe after them, come only after the hours and their apostrophe: "Z'00'" or "+01''"
    // is no PDF date, while others pass a lone apostrophe after the sign.
    const size_t hours = takeDigits(2);
    if (hours == 1) return false;
    if (takeOne(u'\'') && hours == 2) {
      const size_t minutes = takeDigits(2);
      if (minutes == 1) return false;
      if (minutes == 2) takeOne(u'\'');
    }
  }
  return infoText.empty();
}

TMatch CompareDates(std::u16string_view infoText, std::u16string_view xmpText, const CInfoCheckOptions& options) {
  const ZEB::CDate infoDate = ParseDateOrClear(infoText, ZEB::TDateForm::Pdf);
  const ZEB::CDate xmpDate = ParseDateOrClear(xmpText, ZEB::TDateForm::Xmp);
  if (HasZoneWithoutSeconds(infoDate) || !IsWrittenAsPdfDate(infoText)) return TMatch::Different;
  // A PDF date without month or day means the first of them (ISO 32000-1, 7.9.4), where an XMP date of a year or a
  // month states only that year or month; PDF/A-1 wants the two equivalent.
  if (options.part1 && !xmpDate.fields.Has(TDateField::Day)) return TMatch::Different;
  // A zone of hours alone, "+01'", states a zone as much as one with its minutes does; only the strict comparison
  // asks for the same fields.
  if (infoDate.ToFileTime() != xmpDate.ToFileTime() ||
      infoDate.fields.HasAny(kZoneFields) != xmpDate.fields.HasAny(kZoneFields)) {
    return TMatch::Different;
  }
  const auto differing = ZEB::TDateFields::FromBits(infoDate.fields.GetBits() ^ xmpDate.fields.GetBits());
  return options.strictDates && differing.HasAny(kStatedFields) ? TMatch::DifferentFields : TMatch::Equal;
}

TMatch Compare(std::u16string_view infoText, const XMP::CNode& property, TInfoKind kind,
               const CInfoCheckOptions& options) {
  const std::optional<std::u16string_view> xmpText = GetComparedText(property, kind, options);
  if (xmpText && kind == TInfoKind::Date) return CompareDates(infoText, *xmpText, options);
  return xmpText == infoText ? TMatch::Equal : TMatch::Different;
}

// Takes the next keyword, which may be empty, off the front of the text.
std::u16string_view TakeKeyword(std::u16string_view& text) {
  text.remove_prefix(std::min(text.find_first_not_of(u' '), text.size()));
  const bool isQuoted = text.starts_with(u'"');
  if (isQuoted) text.remove_prefix(1);
  const auto endsAt = [&](size_t index) {
    if (isQuoted) return text[index] == u'"';
    return std::u16string_view(u"\t\n\r,;").find(text[index]) != text.npos || text.substr(index, 2) == u"  ";
  };
  size_t length = 0;
  while (length < text.size() && !endsAt(length)) ++length;
  std::u16string_view keyword = text.substr(0, length);
  text.remove_prefix(std::min(length + 1, text.size()));
  if (!isQuoted && keyword.ends_with(u' ')) keyword.remove_suffix(1);
  return keyword;
}

}  // namespace

std::span<const CInfoMapping> GetInfoMappings() { return kMappings; }

const CInfoMapping* FindInfoMapping(std::string_view key) {
  const auto found = std::ranges::find(kMappings, key, &CInfoMapping::key);
  return found == std::end(kMappings) ? nullptr : found;
}

const XML::CUri* UseSchema(XMP::CMeta& meta, XMP::TWellKnownNamespace schema) {
  const XML::CUri* ns = meta.GetWellKnownNamespace(schema);
  meta.SetPrefixIfMissing(ns, GetUsualPrefix(schema));
  return ns;
}

bool CheckInfoEntry(ZEB::IErrorContext* context, const CObjectPtr& info, const CInfoMapping& mapping,
                    const XMP::CMeta* meta, const CInfoCheckOptions& options) {
  const CObjectPtr value = info[mapping.key];
  if (!value.IsString()) return true;
  const XML::CUri* ns = meta ? meta->GetWellKnownNamespace(mapping.schema) : nullptr;
  const auto report = [&](uint32_t errorCode, uint32_t noteCode) {
    const std::u16string_view prefix = meta ? meta->GetPrefix(ns) : std::u16string_view();
    ZEB::ReportError(context, options.part1 ? errorCode : noteCode,
                     {{"prefix", prefix.empty() ? GetUsualPrefix(mapping.schema) : prefix},
                      {"propname", mapping.property},
                      {"infoentry", mapping.key}});
    return false;
  };
  const XMP::CNode* property = meta ? meta->FindProperty(ns, mapping.property) : nullptr;
  if (!property) return report(PDF_E_INFOXMPMISS, PDF_I_INFOXMPMISS);
  // Other readers take text in another form for PDFDocEncoding, so for them it says something else than XMP does,
  // whatever we make of it. A date read up to a zero in its string is no PDF date to them either, and a text goes on
  // after a zero inside it, which XMP cannot hold.
  const CTextString text(value.GetStringValue());
  const TMatch match = !text.HasStandardForm() || (mapping.kind == TInfoKind::Date && text.HoldsZero())
                           ? TMatch::Different
                           : Compare(text.GetWholeUnicode(), *property, mapping.kind, options);
  if (match == TMatch::Equal) return true;
  return report(match == TMatch::Different ? PDF_E_INFOXMPNSYNC : SVAL_E_INFOXMPNSYNC, PDF_I_INFOXMPNSYNC);
}

void SplitKeywords(std::u16string_view text, XMP::CMeta& meta, XMP::CArray& keywords) {
  while (!text.empty()) {
    if (const std::u16string_view keyword = TakeKeyword(text); !keyword.empty()) {
      keywords.Append(meta.CreateLiteral(keyword));
    }
  }
}

bool IsInfoValue(std::string_view key, std::u16string_view value) {
  if (key == "Trapped") return value == u"True" || value == u"False" || value == u"Unknown";
  const CInfoMapping* mapping = FindInfoMapping(key);
  ZEB::CDate date;
  return !mapping || mapping->kind != TInfoKind::Date || (!value.empty() && date.ParseW(value, ZEB::TDateForm::Pdf));
}

ZEB::CDate ParseDateOrClear(std::u16string_view text, ZEB::TDateForm form) {
  ZEB::CDate date;
  return date.ParseW(text, form) ? date : ZEB::CDate();
}

}  // namespace PDF
