// SPDX-License-Identifier: Apache-2.0
#include "base/scan.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <type_traits>

#include "base/ascii.h"
#include "base/format_spec.h"

namespace ZEB {
namespace {

// An integer (wrapping, in two's complement), a real or a word.
using TScanned = std::variant<uint32_t, double, std::u16string_view>;

// Each reader takes its value off the front of a field; there is no value when the field does not start with one.

bool ReadIsNegative(std::u16string_view& field) {
  const bool negative = field.starts_with(u'-');
  if (negative || field.starts_with(u'+')) field.remove_prefix(1);
  return negative;
}

std::optional<TScanned> ReadInteger(std::u16string_view& field, int base) {
  const bool negative = base == 10 && ReadIsNegative(field);
  const size_t size = field.size();
  uint32_t value = 0;
  for (; !field.empty() && IsHexDigit(field[0]) && HexDigitValue(field[0]) < base; field.remove_prefix(1)) {
    value = value * base + HexDigitValue(field[0]);
  }
  if (field.size() == size) return std::nullopt;
  return negative ? 0 - value : value;
}

std::optional<TScanned> ReadReal(std::u16string_view& field) {
  const bool negative = ReadIsNegative(field);
  std::string number;
  for (; !field.empty() && (IsDigit(field[0]) || field[0] == '.'); field.remove_prefix(1)) {
    number += static_cast<char>(field[0]);
  }
  double value = 0;
  const char* const end = number.data() + number.size();
  const std::from_chars_result result = std::from_chars(number.data(), end, value, std::chars_format::fixed);
  // What is left over begins with a second point.
  if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return negative ? -value : value;
}

std::optional<TScanned> ReadWord(std::u16string_view& field) {
  const std::u16string_view word = field.substr(0, std::ranges::find_if(field, IsSpaceOrControl) - field.begin());
  field.remove_prefix(word.size());
  if (word.empty()) return std::nullopt;
  return word;
}

std::optional<TScanned> ReadField(std::u16string_view& field, char16_t letter) {
  switch (letter) {
    case 'c': {
      const uint32_t character = field[0];
      field.remove_prefix(1);
      return character;
    }
    case 's':
      return ReadWord(field);
    case 'x':
      return ReadInteger(field, 16);
    case 'e':
    case 'f':
    case 'g':
      return ReadReal(field);
    default:
      return ReadInteger(field, 10);
  }
}

std::optional<TScanned> ReadValue(std::u16string_view& text, const TFormatSpec& spec) {
  const char16_t letter = ToLowerChar(spec.letter);
  while (letter != 'c' && !text.empty() && IsSpaceOrControl(text[0])) text.remove_prefix(1);
  std::u16string_view field = spec.width != 0 ? text.substr(0, spec.width) : text;
  const size_t size = field.size();
  const std::optional<TScanned> value = ReadField(field, letter);
  text.remove_prefix(size - field.size());
  return value;
}

// False when the target cannot hold that kind of value.
template <class Value, class Target>
bool Store(const Value& value, Target* target) {
  if constexpr (std::is_class_v<Value> && std::is_class_v<Target>) {
    target->assign(value.begin(), value.end());
  } else if constexpr (std::is_integral_v<Value> && std::is_arithmetic_v<Target>) {
    *target = static_cast<Target>(static_cast<int32_t>(value));
  } else if constexpr (std::is_floating_point_v<Value> && std::is_floating_point_v<Target>) {
    *target = static_cast<Target>(value);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int ScanV(std::u16string_view text, std::u16string_view format, std::initializer_list<TScanTarget> targets) {
  constexpr std::u16string_view kLetters = u"diuxXeEfFgGsScC";
  size_t stored = 0;
  for (size_t position = 0; position < format.size() && !text.empty();) {
    const char16_t c = format[position++];
    const TFormatSpec spec = c == '%' ? ReadFormatSpec(format, position) : TFormatSpec();
    if (c != '%' || spec.letter == '%') {
      if (text[0] != c) break;
      text.remove_prefix(1);
      continue;
    }
    if (kLetters.find(spec.letter) == kLetters.npos) return -1;

    const std::optional<TScanned> value = ReadValue(text, spec);
    const auto store = [](const auto& scanned, auto* target) { return Store(scanned, target); };
    if (!value || stored == targets.size() || !std::visit(store, *value, targets.begin()[stored])) break;
    ++stored;
  }
  return static_cast<int>(stored);
}

}  // namespace ZEB
