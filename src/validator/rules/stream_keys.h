// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "validator/key_rules.h"

namespace PDF {

// What the dictionary of any stream may have.
inline constexpr CKeyRule kStreamKeys[] = {
    {"Length", Keys::Integer | Keys::Required},
    {"Filter", Keys::Name | Keys::Array},
    {"DecodeParms", Keys::Dictionary | Keys::Array},
    {"F", Keys::String | Keys::Dictionary | Keys::NotRecommended},
    {"FFilter", Keys::Name | Keys::Array | Keys::NotRecommended},
    {"FDecodeParms", Keys::Dictionary | Keys::Array | Keys::NotRecommended},
};

}  // namespace PDF
