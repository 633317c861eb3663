// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// Decodes text in a Windows code page, such as 932. Nothing if it is not valid there or the code page is unknown.
std::optional<std::u16string> DecodeCodePage(int codePage, std::string_view bytes);

}  // namespace Platform
