#pragma once

#include <string_view>

#include "pdf/objects/compliance.h"

namespace PDF {

// Whether the text can be the value of a Lang entry: empty, or a tag of RFC 1766 (up to PDF 1.4) or RFC 3066.
bool IsLanguageIdentifier(std::u16string_view text, const CCompliance& compliance);

}  // namespace PDF
