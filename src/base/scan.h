// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace ZEB {

using TScanTarget = std::variant<int32_t*, uint32_t*, int16_t*, uint16_t*, float*, double*, char*, char16_t*,
                                 std::string*, std::u16string*>;

int ScanV(std::u16string_view text, std::u16string_view format, std::initializer_list<TScanTarget> targets);

// The library's scanf, for %d %i %u %x %f (no exponent) %s %S %c %C; it ignores the locale. The type of a target, not a
// length letter, decides how a value is stored. Returns the number of values stored, or -1 for an unknown conversion.
template <class... Targets>
int ScanW(std::u16string_view text, std::u16string_view format, Targets*... targets) {
  return ScanV(text, format, {TScanTarget(targets)...});
}

}  // namespace ZEB
