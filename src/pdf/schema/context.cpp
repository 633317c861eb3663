// SPDX-License-Identifier: Apache-2.0
#include "pdf/schema/context.h"

#include <algorithm>

#include "pdf/schema/notation.h"

namespace CTX {

// `choose` goes first and also gets empty values, so it must cope with them. CNull says that a
// known place is empty; null says that there is no rule, and lets GetChild look further.
const IContext* CRule::Apply(const PDF::CObjectPtr& value) const {
  if (choose) return choose(value);
  return plain && !value ? &CNull : plain;
}

// The nearest rule wins. For Rect, CStampAnnot and CMarkupAnnot give null, and CAnnot answers.
const IContext* IContext::GetChild(std::string_view key, const PDF::CObjectPtr& value) const {
  const auto field = std::ranges::find(fields, key, &CField::key);
  const IContext* child = (field == fields.end() ? anyKey : field->rule).Apply(value);
  if (!child && base) child = base->GetChild(key, value);
  if (!child && merged) child = merged->GetChild(key, value);
  return child;
}

const IContext* IContext::GetChild(int index, const PDF::CObjectPtr& value) const {
  const int count = static_cast<int>(elements.size());
  // With two repeating elements, index 5 uses element 1. A repeating context needs at least one
  // element, as `count` is the divisor.
  const int place = repeats ? index % count : index;
  const IContext* child = (place >= 0 && place < count ? elements[place] : anyIndex).Apply(value);
  return !child && base ? base->GetChild(index, value) : child;
}

bool IContext::IsVolatile(uint32_t mask) const {
  return (volatileClass & mask) != 0 || (base && base->IsVolatile(mask));
}

// Compares addresses along the bases and merged contexts: CSquareAnnot is a CRectAnnot, a
// CMarkupAnnot and a CAnnot.
bool IContext::Is(const IContext& role) const {
  return this == &role || (base && base->Is(role)) || (merged && merged->Is(role));
}

bool IContext::Accepts(const PDF::CObjectPtr& value) const {
  switch (kind) {
    case TKind::AsBase:
      // CHighlightAnnot, for example, goes down its bases to CDict and so accepts a dictionary.
      return base && base->Accepts(value);
    case TKind::Boolean:
      return value.IsBoolean();
    case TKind::Integer:
      return value.IsInteger();
    case TKind::Real:
      return value.IsReal();
    case TKind::String:
      return value.IsString();
    case TKind::Name:
      return value.IsName();
    case TKind::Array:
      return value.IsArray();
    case TKind::Dictionary:
      return value.IsDictionary();
    case TKind::Stream:
      return value.IsStream();
    case TKind::DictionaryOrInteger:
      return value.IsDictionary() || value.IsInteger();
  }
  return false;
}

// The first alternative that accepts the value decides, even if its `choose` then gives null, so
// their order counts.
const IContext* ChooseByKind(std::initializer_list<const IContext*> alternatives, const PDF::CObjectPtr& value) {
  for (const IContext* alternative : alternatives) {
    if (alternative->Accepts(value)) return alternative->choose ? alternative->choose(value) : alternative;
  }
  return nullptr;
}

const CRule* FindRule(std::span<const CField> table, const PDF::CObjectPtr& name) {
  // A value that is no name is looked up as an empty key.
  const auto row = std::ranges::find(table, name.IsName() ? name.GetName() : std::string_view(), &CField::key);
  return row == table.end() ? nullptr : &row->rule;
}

const IContext* ChooseByName(std::span<const CField> table, std::string_view key, const PDF::CObjectPtr& value,
                             const IContext* otherwise) {
  const CRule* rule = FindRule(table, value[key]);
  // `otherwise` stands in for a missing row only, not for a row whose rule gives null.
  return rule ? rule->Apply(value) : otherwise;
}

// Constant initialization lets tables in other files point to these before any dynamic
// initialization runs.
constinit const IContext CNull{};
constinit const IContext CBoolean{.kind = TKind::Boolean};
constinit const IContext CReal{.kind = TKind::Real};
// An integer passes for a real in Is, while Accepts still asks for an integer.
constinit const IContext CInteger{.base = &CReal, .kind = TKind::Integer};
constinit const IContext CString{.kind = TKind::String};
constinit const IContext CName{.kind = TKind::Name};
constinit const IContext CArray{.kind = TKind::Array};
constinit const IContext CDict{.kind = TKind::Dictionary};
// With CDict as base, a stream passes for a dictionary in Is.
constinit const IContext CStmObj{.base = &CDict, .kind = TKind::Stream};
SAME(CTextString, CString);
SAME(CDate, CString);

}  // namespace CTX
