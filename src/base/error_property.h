// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "base/unicode.h"

namespace ZEB {

// A named value of an error: text of either width, an integer, a real, a flag or a pointer. It fills the placeholder
// %name% of the message, or else gets a line of its own in the log.
class CErrorProperty {
 public:
  template <class T>
  CErrorProperty(std::string_view name, const T& value) : m_name(name), m_value(MakeValue(value)) {}
  // A copy whose text gets no memory leaves nothing half made. The standard library copies a variant in place and,
  // taking one that holds a string for one that is never without a value, destroys the alternative that it failed to
  // make.
  CErrorProperty(const CErrorProperty& other)
      : m_name(other.m_name), m_value(CopyValue(other.m_value)), m_used(other.m_used) {}
  CErrorProperty(CErrorProperty&&) noexcept = default;
  CErrorProperty& operator=(const CErrorProperty& other) { return *this = CErrorProperty(other); }
  CErrorProperty& operator=(CErrorProperty&&) noexcept = default;

  const std::string& GetName() const { return m_name; }
  // The value as an integer; 0 for a text.
  int64_t GetValue() const;
  std::u16string GetText() const;
  // Null unless the value is a pointer.
  const void* GetPointer() const;

  // Whether the text has gone into a message.
  bool IsUsed() const { return m_used; }
  void MarkUsed() const { m_used = true; }

 private:
  using TValue = std::variant<std::u16string, int64_t, double, bool, const void*>;

  template <class T>
  static TValue MakeValue(const T& value) {
    if constexpr (std::same_as<T, bool>) {
      return value;
    } else if constexpr (std::integral<T> || std::is_enum_v<T>) {
      return static_cast<int64_t>(value);
    } else if constexpr (std::floating_point<T>) {
      return static_cast<double>(value);
    } else {
      return MakeText(value);
    }
  }
  static TValue MakeText(std::string_view text) { return AnsiToWide(text); }
  static TValue MakeText(std::u16string_view text) { return std::u16string(text); }
  static TValue MakeText(const char* text);
  static TValue MakeText(const char16_t* text);
  static TValue MakeText(const void* pointer) { return pointer; }
  static TValue CopyValue(const TValue& value) {
    return std::visit([](const auto& alternative) { return TValue(alternative); }, value);
  }

  std::string m_name;
  TValue m_value;
  mutable bool m_used = false;
};

// Written in place: {{"key", name}, {"count", 3}}.
using TErrorProperties = std::initializer_list<CErrorProperty>;

}  // namespace ZEB
