// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "converter/objects/copy_state.h"
#include "converter/objects/dictionary_rules.h"
#include "validator/key_rules.h"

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
extern const CDictionaryRules kShadingPatternRules;
extern const CDictionaryRules kFunctionRules;

// Readers pass over an entry of another type than its key takes, with too few elements or another value than it must
// have, such as a parameter of a graphics state, which the rules would read as 0 and the analysis refuses, and a direct
// object where the key refers to one, such as the page of an annotation. A required entry is left to the rules of its
// dictionary.
bool IsOfATypeReadersIgnore(TKeyTable table, std::string_view key, const CObjectPtr& value);

// Readers draw the G of a soft mask as a form whatever its subtype says, where it gives a box to draw in, and only
// there: a box whose first four elements are numbers (ISO 32000-1, table 95), as poppler reads it. Of one that holds
// fewer numbers, which the copy of a form completes with zeros, poppler applies no mask where MuPDF masks everything.
bool IsDrawnAsForm(const CObjectPtr& xobject);
// Whether a soft mask gives a G at all. Without one readers draw as if there were no mask; with one that is no form
// that they draw, poppler does so too, where MuPDF masks everything away (ISO 32000-1, table 144 requires a form).
bool HasGroup(const CObjectPtr& mask);

// ISO 32000-1, tables 75, 76, 78 and 95: the Matrix of a form, a pattern or a shading is six numbers. Readers draw with
// the identity where it is no array, and it is left out; one that holds fewer numbers, or others, they take by its
// numbers and 0 for the rest, and it is written so.
TEntryVerdict RepairMatrix(CEntryCopy& entry);
// ISO 19005-1, 6.1.12 and ISO 19005-2, 6.1.13: a number beyond the integers in an array of numbers that are held to
// them, such as a Matrix or the Coords of a shading, is written at their limit, at every part, which moves or changes
// what is drawn, so that is reported as the clip of a content number is.
void ReportClippedNumbers(CDictionaryCopy& copy, const CEntryCopy& entry);
// The least fit that changes a function of a shading, or its parts, as `fit` does: None where the copy as given will
// do, as for a function whose outputs lie within 0 to 1. Uses that need the same fit can share a copy.
TDeviceRangeFit FindDeviceRangeFitNeeded(const CObjectPtr& function, TDeviceRangeFit fit);
// ISO 32000-1, tables 75, 78, 95 and 112: the same for a box, which is four numbers. A value that is no array is
// copied.
TEntryVerdict RepairBox(CEntryCopy& entry);

}  // namespace PDF
