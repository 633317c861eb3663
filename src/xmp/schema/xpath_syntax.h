// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

namespace XMP {

// True when the text is one expression of XPath 1.0, the value type XPath of XMP.
bool IsXPath(std::u16string_view text);

}  // namespace XMP
