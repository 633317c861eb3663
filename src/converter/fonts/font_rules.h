// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "converter/objects/dictionary_rules.h"

// The rules for the dictionaries of fonts.
namespace PDF {

extern const CDictionaryRules kFontRules;
extern const CDictionaryRules kType3FontRules;
extern const CDictionaryRules kFontDescriptorRules;
extern const CDictionaryRules kEncodingRules;
extern const CDictionaryRules kCIDSystemInfoRules;

}  // namespace PDF
