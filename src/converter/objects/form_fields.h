// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pdf/objects/object_ptr.h"

// Widgets are copied with their pages and without their Parent. The field that lists one among its Kids takes it in
// later; a widget that no field of the interactive form reaches is entered there at the end.
namespace PDF {

class CConverter;

// If the copied annotation is such a widget, keeps it locked and notes it as pending.
void HoldWidgetForItsField(CConverter& converter, const CObjectPtr& source, const CObjectPtr& target);
// Becomes the Parent of the kids of a copied field, and writes them.
void AdoptKids(const CObjectPtr& field);
// Enters the widgets that are still pending into the Fields of the output.
void RepairFieldHierarchy(CConverter& converter);

}  // namespace PDF
