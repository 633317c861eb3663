// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "pdf/objects/object_ptr.h"

namespace PDF {

// Eight hexadecimal digits that stand for what a colour space describes. Nothing if the space has no key.
std::optional<std::string> MakeColorSpaceName(const CObjectPtr& colorSpace);

}  // namespace PDF
