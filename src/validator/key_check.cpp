// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/scoped_value.h"
#include "base/unicode.h"
#include "pdf/objects/limits.h"
#include "validator/object_reading.h"
#include "validator/organisation_profile.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;

// Checks the entries of dictionaries against tables of rules, in two ways that share the same type
// tests. The free functions only answer whether a value fits, while the CValidator methods also
// report what does not. CheckKeys takes a table rule by rule through CheckKey, which looks up the
// value, settles absent and too new keys, and then tests type, indirection and expected value.
// Numbers out of range are reported along the way but do not alter the result that is returned.
constexpr uint32_t kAnyNumber = Integer | Number | TolerantNumber;
// Each of these flags allows an array and also restricts its elements. A rule with plain Array
// leaves the elements unexamined.
constexpr uint32_t kTypedArray = Booleans | Integers | Numbers | TolerantNumbers | Strings;

// The name of a type, and the flags of which a rule needs one to allow it.
struct CValueKind {
  std::string_view name;
  uint32_t allowedBy = 0;
};

// The order matters for messages: a rule that allows both Integers and Numbers is reported as
// wanting "integer".
constexpr CValueKind kElementKinds[] = {
    {"boolean", Booleans}, {"integer", Integers}, {"number", Numbers | TolerantNumbers}, {"string", Strings}};

CValueKind GetKind(const CObjectPtr& value) {
  // Asked first because a stream also passes as a dictionary. A rule with only Dictionary
  // therefore does not allow a stream.
  if (value.IsStream()) return {"stream", Stream};
  switch (value.GetValueType()) {
    case ObjectType::Boolean:
      return {"boolean", Boolean};
    case ObjectType::Integer:
      return {"integer", kAnyNumber};
    case ObjectType::Real:
      // Integers and reals are interchangeable for a single value: 2.5 passes the type test of a
      // rule with only Integer. Elements of arrays are held more strictly, see AllowsElement.
      return {"real", kAnyNumber};
    case ObjectType::String:
      return {"string", String};
    case ObjectType::Name:
      return {"name", Name};
    case ObjectType::Array:
      return {"array", Array | kTypedArray};
    default:
      // Whatever has no case above counts as a dictionary, so CheckKey settles absent values
      // before it asks for the kind.
      return {"dictionary", Dictionary};
  }
}

std::string_view GetElementTypeName(const CKeyRule& rule) {
  for (const CValueKind& kind : kElementKinds) {
    if (rule.HasAny(kind.allowedBy)) return kind.name;
  }
  return {};
}

template <class T>
bool FitsInteger(T value) {
  // Works for int64_t and double alike, as a double holds both limits exactly. NaN fails the
  // comparisons and does not fit.
  return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

CValidator::TNumberRange GetRange(const CKeyRule& rule, uint32_t tolerantFlag) {
  return rule.HasAny(tolerantFlag) ? CValidator::TNumberRange::Tolerant : CValidator::TNumberRange::Strict;
}

bool AllowsElement(const CKeyRule& rule, const CObjectPtr& element) {
  // An integer satisfies Integers as well as Numbers, but a real satisfies only the number flags:
  // 2.5 in an array of Integers is refused.
  return (element.IsInteger() && rule.HasAny(Integers)) ||
         (element.IsNumber() && rule.HasAny(Numbers | TolerantNumbers)) ||
         (element.IsBoolean() && rule.HasAny(Booleans)) || (element.IsString() && rule.HasAny(Strings));
}

}  // namespace

bool AllowsValueType(const CKeyRule& rule, const CObjectPtr& value) { return rule.HasAny(GetKind(value).allowedBy); }

bool AllowsValue(const CKeyRule& rule, const CObjectPtr& value) {
  if (!AllowsValueType(rule, value)) return false;
  if (value.IsArray()) {
    // A minimum, not an exact count: with AtLeast(4), 3 elements fail and 5 pass. The default of 0
    // lets an empty array through.
    if (value.GetSize() < rule.minCount) return false;
    if (rule.HasAny(kTypedArray) && !std::ranges::all_of(value.Elements(), [&](const CObjectPtr& element) {
          return AllowsElement(rule, element);
        })) {
      return false;
    }
  }
  // An empty expected name, or no expected integer, means that the rule asks for no particular
  // value.
  return (rule.ExpectedName().empty() || value.EqualsName(rule.ExpectedName())) &&
         (!rule.expectedInteger || value.GetIntegerValue() == *rule.expectedInteger);
}

const CKeyRule* FindKeyRule(TKeyTable table, std::string_view key) {
  const auto found = std::ranges::find(table, key, &CKeyRule::Key);
  return found == table.end() ? nullptr : &*found;
}

bool HasTypeOfItsKey(TKeyTable table, std::string_view key, const CObjectPtr& value) {
  const CKeyRule* rule = FindKeyRule(table, key);
  // A key without a rule passes, so entries unknown to the table are not held against the
  // dictionary.
  return !rule || AllowsValueType(*rule, value);
}

bool CValidator::CheckKeys(TKeyTable table, const CObjectPtr& dictionary, TIssues category) {
  // Nothing is reported here, so a caller that wants a finding for a wrong type has to make it.
  if (!dictionary.IsDictionary()) return false;
  // The converter can mend an entry, so a number out of range here is no reason to turn to PDF/A-2.
  const ZEB::CScopedValue noUpgrade(m_countNumericLimits, false);
  bool passes = true;
  // The call stands on the right of &=, which does not short-circuit, so the remaining rules are
  // still checked after a failure.
  for (const CKeyRule& rule : table) passes &= CheckKey(rule, dictionary, category);
  // Forbidden filters are reported but leave the result as it is.
  if (m_profile && dictionary.IsStream()) CheckForbiddenFilters(dictionary);
  return passes;
}

bool CValidator::CheckObjectKeys(TKeyTable table, const CObjectPtr& dictionary, TIssues category) {
  const CObjectNumberGuard guard(m_objectNumber, dictionary);
  return CheckKeys(table, dictionary, category);
}

bool CValidator::CheckKey(const CKeyRule& rule, const CObjectPtr& dictionary, TIssues category) {
  const CObjectPtr value =
      rule.HasAny(Inheritable) ? GetInheritedEntry(dictionary, rule.Key()) : dictionary[rule.Key()];
  if (!IsPresent(value)) {
    if (rule.HasAny(Required)) Report(PDF_E_KEYREQ, category, {{"key", rule.Key()}});
    return !rule.HasAny(Required);
  }
  // An ignored key passes with its value unexamined. With Since(ePDF14), an earlier compliance
  // gets the information PDF_I_KEYIGNORED and no type test.
  if (rule.since > m_compliance.code) {
    Report(PDF_I_KEYIGNORED, category, {{"key", rule.Key()}});
    return true;
  }

  bool passes = CheckValueType(rule, value, category);
  // These tests run even if the type was wrong, so one value can lead to several findings.
  passes &= CheckIndirection(rule, value, category);
  passes &= CheckExpectedValue(rule, value, category);
  if (rule.HasAny(NotRecommended)) Report(PDF_I_ATTRNOTREC, category, {{"key", rule.Key()}});
  return passes;
}

bool CValidator::CheckValueType(const CKeyRule& rule, const CObjectPtr& value, TIssues category) {
  if (!AllowsValueType(rule, value)) {
    Report(PDF_E_VALNTYPE, category, {{"key", rule.Key()}, {"type", GetKind(value).name}});
    return false;
  }
  if (value.IsArray()) return CheckArrayValue(rule, value, category);
  if (!value.IsNumber()) return true;
  // A real where an integer belongs is held to the limits of reals (ISO 19005-2, 6.1.13) by the walk over every number.
  if (rule.HasAny(Number | TolerantNumber)) {
    CheckNumberValue(value, GetRange(rule, TolerantNumber));
  } else if (value.IsInteger()) {
    CheckIntegerValue(value);
  }
  return true;
}

bool CValidator::CheckArrayValue(const CKeyRule& rule, const CObjectPtr& array, TIssues category) {
  bool passes = true;
  const int size = array.GetSize();
  // Without a typed flag the loop does not start, and only the count below is tested.
  for (int i = 0; rule.HasAny(kTypedArray) && i < size; ++i) {
    if (CheckElement(rule, array[i])) continue;
    // The index goes into the key, so the third element of BBox is named "BBox[2]".
    Report(PDF_E_VALTYPE, category,
           {{"key", ZEB::FormatA("%s[%d]", rule.Key(), i)}, {"type", GetElementTypeName(rule)}});
    passes = false;
  }
  if (size >= rule.minCount) return passes;
  Report(PDF_E_ARRAYSIZE, category, {{"name", rule.Key()}, {"n1", size}, {"n2", rule.minCount}});
  return false;
}

bool CValidator::CheckElement(const CKeyRule& rule, const CObjectPtr& element) {
  // An integer takes the first branch only if the rule allows Integers; under Numbers alone it is
  // checked as a number. Either check may report a range, but the return value depends on the type
  // alone.
  if (element.IsInteger() && rule.HasAny(Integers)) {
    CheckIntegerValue(element);
  } else if (element.IsNumber() && rule.HasAny(Numbers | TolerantNumbers)) {
    CheckNumberValue(element, GetRange(rule, TolerantNumbers));
  }
  return AllowsElement(rule, element);
}

bool CValidator::CheckIndirection(const CKeyRule& rule, const CObjectPtr& value, TIssues category) {
  const bool isWrongStream = value.IsStream() && !rule.HasAny(Stream | Dictionary);
  if (isWrongStream) Report(PDF_E_VALNTYPE, category, {{"key", rule.Key()}, {"type", "stream"}});
  // The flag looked up is the one the value violates: an indirect value is wrong under Direct, a
  // direct one under Indirect. With neither flag both forms pass.
  if (!rule.HasAny(value.IsIndirect() ? Direct : Indirect)) return !isWrongStream;
  Report(value.IsIndirect() ? PDF_E_VALDIR : PDF_E_VALIND, category, {{"key", rule.Key()}});
  return false;
}

bool CValidator::CheckExpectedValue(const CKeyRule& rule, const CObjectPtr& value, TIssues category) {
  if (!rule.ExpectedName().empty() && !value.EqualsName(rule.ExpectedName())) {
    Report(PDF_E_VALREQ, category, {{"key", rule.Key()}, {"v1", value.GetName()}, {"v2", rule.ExpectedName()}});
    return false;
  }
  if (rule.expectedInteger && value.GetIntegerValue() != *rule.expectedInteger) {
    Report(PDF_E_VALREQ, category,
           {{"key", rule.Key()}, {"v1", value.GetIntegerValue()}, {"v2", *rule.expectedInteger}});
    return false;
  }
  return true;
}

void CValidator::CheckForbiddenFilters(const CObjectPtr& stream) {
  // Filter may be one name or an array of them, and each forbidden one gives its own finding.
  // m_profile must be set, which CheckKeys tests before the call.
  for (const CObjectPtr& filter : GetOneOrMany(stream["Filter"])) {
    if (MatchesNameList(m_profile->forbiddenFilters, ZEB::AnsiToWide(filter.GetName()))) {
      Report(CHK_E_FILTER, TIssue::Profile, {{"filter", filter.GetName()}});
    }
  }
}

void CValidator::CheckArraySize(const CObjectPtr& array, std::string_view name, int expectedCount) {
  // The count must match exactly here, whereas the minCount of a rule is only a lower bound.
  if (array.GetSize() == expectedCount) return;
  Report(PDF_E_ARRAYSIZE, TIssue::PdfReference, {{"name", name}, {"n1", array.GetSize()}, {"n2", expectedCount}});
}

// Read as 64 bits, so that a value beyond 32 bits reaches the test uncut: 2147483648 is reported,
// -2147483648 is not.
void CValidator::CheckIntegerValue(const CObjectPtr& value) { CheckIntegerRange(value.GetInteger64Value()); }

void CValidator::CheckIntegerRange(int64_t value) {
  if (!FitsInteger(value)) Report(PDF_W_INTEGERVAL, TIssue::PdfReference);
}

void CValidator::CheckNumberValue(const CObjectPtr& number, TNumberRange range) {
  // A tolerated excess is reported in converter mode only, under the SVAL_ code that leaves the
  // verdict alone. Otherwise it passes silently.
  const auto reportRange = [this](bool isTolerated, uint32_t code, uint32_t toleratedCode) {
    if (!isTolerated || m_switches.converterMode) Report(isTolerated ? toleratedCode : code, TIssue::PdfReference);
  };
  const double value = number.GetRealValue();
  const bool isTolerant = range == TNumberRange::Tolerant;
  if (m_compliance.code > ePDFA1a) {
    // ISO 19005-2, 6.1.13: integers keep within 32 bits, reals only within +-3.403e38.
    const bool isBeyond = number.IsInteger() ? !FitsInteger(value) : !(std::abs(value) <= Limits::kMaxReal);
    if (isBeyond) reportRange(isTolerant, PDF_W_NUMBERVAL2, SVAL_W_NUMBERVAL2);
  } else if (number.IsInteger()) {
    // ISO 19005-1, 6.1.12, after PDF 1.4, Annex C: only reals are held to 32,767, integers to the range of 32 bits.
    if (!FitsInteger(value)) Report(PDF_W_INTEGERVAL, TIssue::PdfReference);
  } else if (std::abs(value) > Limits::kMaxRealOfPart1) {
    // The tolerant range makes no difference in this part: 40000 as an integer passes, 40000.0 is
    // reported under either range.
    Report(PDF_W_NUMBERVAL, TIssue::PdfReference);
  }
}

}  // namespace PDF
