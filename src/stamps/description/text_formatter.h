// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace PDF {

// Fills in the fields {UTC}, {LocalTime} and {PageCount}, each of which may have a format, as in {UTC:%Y} and
// {PageCount:%03d}. A doubled brace stands for itself. Throws CStampError.
std::u16string FormatStampText(std::u16string_view text, int pageCount);

}  // namespace PDF
