// SPDX-License-Identifier: Apache-2.0
#include "streams/capi_string.h"

#include "base/string.h"
#include "base/unicode.h"

namespace ZEB {

// Stores a caller's text in both forms, converting the one not given; the narrow constructor
// relies on m_narrow being declared before m_wide.
CCAPIString::CCAPIString(const char* text)
    : m_isNull(!text), m_narrow(std::string(ViewOf(text))), m_wide(AnsiToWide(m_narrow.Get())) {}

CCAPIString::CCAPIString(const char16_t* text)
    : m_isNull(!text), m_narrow(WideToAnsi(ViewOf(text))), m_wide(std::u16string(ViewOf(text))) {}

}  // namespace ZEB
