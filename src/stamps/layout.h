// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "stamps/description/stamp.h"

namespace PDF {

class CDocument;

// Measures and positions the texts, whose spans have their fonts, and returns the extent of all content from the
// origin, in whole points. Throws CStampError.
CRect LayOutStamp(CXOStamp& stamp, CDocument& document);

// From the space of the stamp to that of a page with this visible area and rotation.
CTransformMatrix GetPlacementMatrix(const CXOStamp& stamp, const CRect& area, int pageRotation);

}  // namespace PDF
