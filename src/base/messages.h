// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/error_codes.h"

namespace ZEB {

// The text that messages.txt gives a code. It is zero-terminated and lives as long as the library.
std::optional<std::u16string_view> FindMessage(uint32_t code);

}  // namespace ZEB
