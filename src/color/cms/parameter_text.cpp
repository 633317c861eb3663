// SPDX-License-Identifier: Apache-2.0
#include "color/cms/parameter_text.h"

#include <charconv>
#include <iterator>
#include <limits>

namespace DOC {

// Renders doubles as fixed-point text, singly or joined by a separator, so that 0.95 becomes
// "0.950".
std::string FormatParameter(double value) {
  constexpr int kDecimals = 3;
  // Holds 308 + 3 + 4 = 315 characters; the longest value takes 314 with its sign, 309 digits,
  // point and decimals.
  char text[std::numeric_limits<double>::max_exponent10 + kDecimals + sizeof "-0."];
  return {text, std::to_chars(text, std::end(text), value, std::chars_format::fixed, kDecimals).ptr};
}

std::string FormatParameters(std::span<const double> values, std::string_view separator) {
  std::string text;
  for (const double value : values) {
    if (!text.empty()) text += separator;
    text += FormatParameter(value);
  }
  return text;
}

}  // namespace DOC
