// SPDX-License-Identifier: Apache-2.0
#include "base/error_property.h"

#include "base/checked_size.h"
#include "base/format.h"

namespace ZEB {
namespace {

// Turns values into the alternatives of the property's variant, and these back into text or
// integers. The readers try the alternatives in turn and fall through to GetPointer, which gives
// null for what is not a pointer.
constexpr std::u16string_view kNullText = u"(null)";

}  // namespace

CErrorProperty::TValue CErrorProperty::MakeText(const char* text) {
  // A string_view must not be made from a null pointer.
  return text ? MakeText(std::string_view(text)) : MakeText(kNullText);
}

// The conditional has the type of kNullText, so this calls the string_view overload and not
// itself.
CErrorProperty::TValue CErrorProperty::MakeText(const char16_t* text) { return MakeText(text ? text : kNullText); }

int64_t CErrorProperty::GetValue() const {
  if (const auto* integer = std::get_if<int64_t>(&m_value)) return *integer;
  if (const auto* real = std::get_if<double>(&m_value)) return SaturatingCast<int64_t>(*real);
  if (const auto* flag = std::get_if<bool>(&m_value)) return *flag;
  // A text ends here as well, as a null pointer.
  return reinterpret_cast<intptr_t>(GetPointer());
}

std::u16string CErrorProperty::GetText() const {
  if (const auto* text = std::get_if<std::u16string>(&m_value)) return *text;
  if (const auto* integer = std::get_if<int64_t>(&m_value)) return FormatW(u"%d", *integer);
  if (const auto* real = std::get_if<double>(&m_value)) return FormatW(u"%f", *real);
  if (const auto* flag = std::get_if<bool>(&m_value)) return *flag ? u"true" : u"false";
  return FormatW(u"%p", GetPointer());
}

const void* CErrorProperty::GetPointer() const {
  const auto* pointer = std::get_if<const void*>(&m_value);
  return pointer ? *pointer : nullptr;
}

}  // namespace ZEB
