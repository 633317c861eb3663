// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "pdf/objects/object_ptr.h"

// ISO 19005-1, 6.8.4; ISO 19005-2, 6.7.4: at level a, the value of Lang is a language identifier.
namespace PDF {

class CConverter;

bool IsForbiddenLanguage(const CConverter& converter, const CObjectPtr& value);
// Whether this entry is such a Lang and must be left out, which is then reported.
bool DropsLanguage(CConverter& converter, std::string_view key, const CObjectPtr& value);

}  // namespace PDF
