// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace PDF {

// ISO 19005-2, 6.1.8 and 6.1.13: a name is valid UTF-8 of at most 127 bytes. Returns the repaired text, or nothing if
// there is nothing to repair.
std::optional<std::string> FixNameText(std::string_view text);

}  // namespace PDF
