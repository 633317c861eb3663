// SPDX-License-Identifier: Apache-2.0
#include "xmp/schema/value_syntax.h"

#include <algorithm>

#include "base/date.h"
#include "xmp/scanner.h"
#include "xmp/schema/xpath_syntax.h"
#include "xmp/xml/uri.h"

namespace XMP {
namespace {

using TOutcome = SNormalizedValue::TOutcome;

constexpr size_t kMaxSubtagLength = 8;
constexpr size_t kMaxMediaNameLength = 127;

std::u16string_view TrimXmlSpace(std::u16string_view text) {
  while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool HasScheme(std::u16string_view text) { return XML::SplitUri(text).scheme.has_value(); }

// RFC 3066, 2.1. False when a subtag is empty or too long.
bool TakeLanguageTag(CScanner& scanner) {
  const auto isSubtag = [](std::u16string_view text) { return !text.empty() && text.size() <= kMaxSubtagLength; };
  if (!isSubtag(scanner.TakeWhile(ZEB::IsAlpha))) return false;
  while (scanner.Take(u'-')) {
    if (!isSubtag(scanner.TakeWhile(ZEB::IsAlnum))) return false;
  }
  return true;
}

// Digits, with the white space around them skipped.
std::u16string_view TakePaddedDigits(CScanner& scanner) {
  scanner.TakeWhile(IsXmlSpace);
  const std::u16string_view digits = scanner.TakeDigits();
  scanner.TakeWhile(IsXmlSpace);
  return digits;
}

// The XMP Specification writes an Integer as a decimal numeric string with an optional sign, and a Real as one
// with an optional decimal point: neither has room for white space, and a Real is a number, so it has a digit. A
// value that is none is not of its type (ISO 19005-1, 6.7.9; ISO 19005-2, 6.6.2.3.1).
TValueSyntax CheckNumber(TBuiltinKind kind, std::u16string_view text) {
  CScanner scanner(text);
  scanner.TakeSign();
  bool hasDigit = !scanner.TakeDigits().empty();
  if (kind == TBuiltinKind::eReal && scanner.Take(u'.')) hasDigit |= !scanner.TakeDigits().empty();
  return hasDigit && scanner.AtEnd() ? TValueSyntax::eValid : TValueSyntax::eInvalid;
}

// The date parser passes white space around a date, for which the date form of ISO 8601 has no room.
bool IsStrictDate(const ZEB::CDate::TParseResult& parsed, std::u16string_view text) {
  return parsed.strict && TrimXmlSpace(text).size() == text.size();
}

bool IsConformingDate(std::u16string_view text) {
  const ZEB::CDate::TParseResult parsed = ZEB::CDate().ParseW(text, ZEB::TDateForm::Xmp);
  return parsed && IsStrictDate(parsed, text);
}

bool IsLocale(std::u16string_view text) {
  CScanner scanner(text);
  return TakeLanguageTag(scanner) && scanner.AtEnd();
}

bool IsRational(std::u16string_view text) {
  CScanner scanner(text);
  scanner.TakeSign();
  return !scanner.TakeDigits().empty() && scanner.Take(u'/') && !scanner.TakeDigits().empty() && scanner.AtEnd();
}

// RFC 6838, 4.2: a type and a subtype name, each a letter or digit followed by letters, digits and "!#$&-^_.+".
bool IsRestrictedName(std::u16string_view name) {
  constexpr std::u16string_view kNameCharacters = u"!#$&-^_.+";
  const auto isNameCharacter = [&](char16_t c) { return ZEB::IsAlnum(c) || kNameCharacters.find(c) != name.npos; };
  return !name.empty() && name.size() <= kMaxMediaNameLength && ZEB::IsAlnum(name.front()) &&
         std::ranges::all_of(name, isNameCharacter);
}

bool IsPoint(std::u16string_view text) {
  CScanner scanner(text);
  if (scanner.TakeDigits().empty() || !scanner.Take(u',')) return false;
  scanner.Take(u' ');
  return !scanner.TakeDigits().empty() && scanner.AtEnd();
}

SNormalizedValue Usable(std::initializer_list<std::u16string_view> pieces) {
  SNormalizedValue value{TOutcome::eUsable};
  for (const std::u16string_view piece : pieces) value.text += piece;
  return value;
}

SNormalizedValue NormalizeBoolean(std::u16string_view text) {
  CScanner scanner(TrimXmlSpace(text));
  const bool isTrue = scanner.TakeKeyword(u"true");
  if (!isTrue && !scanner.TakeKeyword(u"false")) return {TOutcome::eInvalid};
  if (!scanner.AtEnd() && scanner.TakeWhile(IsXmlSpace).empty()) return {TOutcome::eInvalid};
  return Usable({isTrue ? u"True" : u"False"});
}

SNormalizedValue NormalizeDate(std::u16string_view text) {
  ZEB::CDate date;
  // The date form stops at a blank, so that a time written after one, "2024-01-31 12:03:04Z", would be dropped from
  // the value without a word.
  const ZEB::CDate::TParseResult parsed = date.ParseKeepingTimeW(text, ZEB::TDateForm::Xmp);
  if (!parsed) return {TOutcome::eInvalid};
  if (IsStrictDate(parsed, text)) return Usable({text});
  return Usable({date.FormatW(ZEB::TDateForm::Xmp)});
}

SNormalizedValue NormalizeNumber(TBuiltinKind kind, std::u16string_view text) {
  CScanner scanner(TrimXmlSpace(text));
  const std::u16string_view sign = scanner.TakeSign() == u"-" ? u"-" : u"";
  std::u16string_view whole = scanner.TakeDigits();
  const std::u16string_view fraction = scanner.Take(u'.') ? scanner.TakeDigits() : u"";
  if (kind == TBuiltinKind::eReal && whole.empty() && !fraction.empty()) whole = u"0";
  if (whole.empty() || !scanner.AtEnd()) return {TOutcome::eInvalid};

  if (fraction.find_first_not_of(u'0') == std::u16string_view::npos) return Usable({sign, whole});
  if (kind == TBuiltinKind::eInteger) return {TOutcome::eInvalid};
  return Usable({sign, whole, u".", fraction});
}

SNormalizedValue NormalizeLocale(std::u16string_view text) {
  const std::u16string_view tag = TrimXmlSpace(text);
  CScanner scanner(tag);
  if (!TakeLanguageTag(scanner)) return {TOutcome::eUnusable};
  if (!scanner.AtEnd()) return {TOutcome::eInvalid};
  return Usable({tag});
}

SNormalizedValue NormalizeMimeType(std::u16string_view text) {
  const std::u16string_view type = TrimXmlSpace(text);
  if (!IsMimeType(type)) return {TOutcome::eInvalid};
  return Usable({type});
}

SNormalizedValue NormalizeUrl(std::u16string_view text) {
  if (HasScheme(text)) return Usable({text});
  if (text.starts_with(u"www.")) return Usable({u"http://", text});
  if (text.starts_with(u"ftp.")) return Usable({u"ftp://", text});
  return {TOutcome::eInvalid};
}

SNormalizedValue NormalizeRational(std::u16string_view text) {
  CScanner scanner(TrimXmlSpace(text));
  const std::u16string_view sign = scanner.TakeSign();
  const std::u16string_view numerator = TakePaddedDigits(scanner);
  const std::u16string_view denominator = scanner.Take(u'/') ? TakePaddedDigits(scanner) : u"1";
  if (numerator.empty() || denominator.empty() || !scanner.AtEnd()) return {TOutcome::eInvalid};
  return Usable({sign, numerator, u"/", denominator});
}

SNormalizedValue NormalizePoint(std::u16string_view text) {
  CScanner scanner(TrimXmlSpace(text));
  scanner.Take(u'(');
  const std::u16string_view x = TakePaddedDigits(scanner);
  const std::u16string_view y = scanner.Take(u',') ? TakePaddedDigits(scanner) : u"";
  scanner.Take(u')');
  if (x.empty() || y.empty() || !scanner.AtEnd()) return {TOutcome::eInvalid};
  return Usable({x, u", ", y});
}

}  // namespace

TValueSyntax CheckValue(TBuiltinKind kind, std::u16string_view text) {
  const auto validOr = [](bool isValid, TValueSyntax otherwise) { return isValid ? TValueSyntax::eValid : otherwise; };
  switch (kind) {
    case TBuiltinKind::eBoolean:
      return validOr(text == u"True" || text == u"False", TValueSyntax::eInvalid);
    case TBuiltinKind::eDate:
      return validOr(IsConformingDate(text), TValueSyntax::eInvalid);
    case TBuiltinKind::eInteger:
    case TBuiltinKind::eReal:
      return CheckNumber(kind, text);
    case TBuiltinKind::eLocale:
      // Readers of PDF/A take any text for a language; only a strict check asks for a tag of RFC 3066.
      return validOr(IsLocale(text), TValueSyntax::eLax);
    case TBuiltinKind::eMimeType:
      return validOr(IsMimeType(text), TValueSyntax::eInvalid);
    case TBuiltinKind::eUri:
    case TBuiltinKind::eUrl:
      return validOr(HasScheme(text), TValueSyntax::eLax);
    case TBuiltinKind::eRational:
      return validOr(IsRational(text), TValueSyntax::eLax);
    case TBuiltinKind::ePoint:
      return validOr(IsPoint(text), TValueSyntax::eLax);
    case TBuiltinKind::eXPath:
      return validOr(IsXPath(text), TValueSyntax::eInvalid);
    default:
      return TValueSyntax::eValid;
  }
}

SNormalizedValue NormalizeValue(TBuiltinKind kind, std::u16string_view text) {
  switch (kind) {
    case TBuiltinKind::eBoolean:
      return NormalizeBoolean(text);
    case TBuiltinKind::eDate:
      return NormalizeDate(text);
    case TBuiltinKind::eInteger:
    case TBuiltinKind::eReal:
      return NormalizeNumber(kind, text);
    case TBuiltinKind::eLocale:
      return NormalizeLocale(text);
    case TBuiltinKind::eMimeType:
      return NormalizeMimeType(text);
    case TBuiltinKind::eUrl:
      return NormalizeUrl(text);
    case TBuiltinKind::eRational:
      return NormalizeRational(text);
    case TBuiltinKind::ePoint:
      return NormalizePoint(text);
    case TBuiltinKind::eXPath:
      return IsXPath(text) ? Usable({text}) : SNormalizedValue{TOutcome::eInvalid};
    default:
      return Usable({text});
  }
}

bool IsMimeType(std::u16string_view text) {
  const size_t slash = text.find(u'/');
  return slash != text.npos && IsRestrictedName(text.substr(0, slash)) && IsRestrictedName(text.substr(slash + 1));
}

bool IsUuid(std::u16string_view text) {
  constexpr std::u16string_view kPattern = u"xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
  return std::ranges::equal(text, kPattern, {}, [](char16_t c) {
    return ZEB::IsHexDigit(c) ? u'x' : c == u'-' ? c : u'?';
  });
}

// XMP, the EXIF schema: "DDD,MM,SSk" or "DDD,MM.mmk", degrees, minutes and seconds or minutes with a fraction, and
// k one of N, S, E and W.
bool IsGpsCoordinate(std::u16string_view text) {
  constexpr std::u16string_view kDirections = u"NSEW";
  CScanner scanner(text);
  const auto takeDigits = [&](size_t most) {
    const size_t count = scanner.TakeDigits().size();
    return count >= 1 && count <= most;
  };
  if (!takeDigits(3) || !scanner.Take(u',') || !takeDigits(2)) return false;
  const bool hasParts = scanner.Take(u',') ? takeDigits(2) : scanner.Take(u'.') && !scanner.TakeDigits().empty();
  const std::u16string_view direction =
      scanner.TakeWhile([&](char16_t c) { return kDirections.find(c) != kDirections.npos; });
  return hasParts && direction.size() == 1 && scanner.AtEnd();
}

// Of the simple types of the predefined schemas only GPSCoordinate has a form of its own; AgentName, RenditionClass
// and those that extension schemas define are any text.
bool IsSimpleTypeValue(std::u16string_view typeName, std::u16string_view text) {
  return typeName != u"GPSCoordinate" || IsGpsCoordinate(text);
}

}  // namespace XMP
