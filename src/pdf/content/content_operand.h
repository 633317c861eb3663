// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pdf/objects/syntax/token.h"

namespace PDF {

// One token among the operands of an operator. Arrays and dictionaries are runs of these, brackets included.
struct CContentOperand {
  static CContentOperand FromReal(double value);
  static CContentOperand FromInteger(int64_t value) { return {Token::Integer, value, static_cast<double>(value), {}}; }
  static CContentOperand FromString(std::string_view bytes) { return {Token::String, 0, 0, std::string(bytes)}; }
  static CContentOperand FromName(std::string_view name) { return {Token::Name, 0, 0, std::string(name)}; }

  bool IsNumber() const { return PDF::IsNumber(type); }
  bool IsString() const { return type == Token::String; }
  bool IsName() const { return type == Token::Name; }
  bool IsClosingBracket() const { return type == Token::ArrayEnd || type == Token::DictionaryEnd; }

  Token type = Token::Invalid;
  // A number, truncated. For a closing bracket, the number of entries back to the opening one, both included.
  int64_t integer = 0;
  // 0 for what is no number.
  double real = 0;
  // Meaningful for a string and for a name only.
  std::string text;
};

using TOperands = std::span<const CContentOperand>;

// The pattern that a colour operator may name.
using TPatternName = std::optional<std::string_view>;

// The name, if a property operand of marked content refers to a Properties resource.
inline std::optional<std::string_view> GetPropertiesName(TOperands properties) {
  if (properties.size() != 1 || !properties[0].IsName()) return std::nullopt;
  return properties[0].text;
}

}  // namespace PDF
