// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "pdf/objects/compliance.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

// Whether the text can be the value of a Lang entry: empty, or a tag of RFC 1766 (up to PDF 1.4) or RFC 3066.
bool IsLanguageIdentifier(std::u16string_view text, const CCompliance& compliance);
// The same for a string object, whose text holds no zero either: readers of text strings stop at one, readers of
// language identifiers do not.
bool IsLanguageIdentifier(const CObjectPtr& value, const CCompliance& compliance);

}  // namespace PDF
