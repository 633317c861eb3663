// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace PDF {

struct CFormattedNumber {
  // Some formats show the sign by colour.
  enum class TColor { Unchanged, Red, Black };

  std::u16string text;
  TColor color = TColor::Unchanged;
};

// Does what a format action of the form AFNumber_Format(decimals, separators, negatives, currencyStyle, "currency",
// prepend) would do to a field's value. Nothing for any other script: no JavaScript is run.
std::optional<CFormattedNumber> ApplyNumberFormatAction(std::u16string_view value, std::u16string_view script);

}  // namespace PDF
