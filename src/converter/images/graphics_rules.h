// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "converter/objects/dictionary_rules.h"

// The rules for graphics states, transparency groups, XObjects, patterns and functions.
namespace PDF {

extern const CDictionaryRules kExtGStateRules;
extern const CDictionaryRules kGroupAttributesRules;
extern const CDictionaryRules kSoftMaskRules;
// For RoleXObject, RoleImage, RoleForm and RoleSMask.
extern const CDictionaryRules kXObjectRules;
extern const CDictionaryRules kThumbnailRules;
extern const CDictionaryRules kShadingRules;
extern const CDictionaryRules kTilingPatternRules;
extern const CDictionaryRules kFunctionRules;

}  // namespace PDF
