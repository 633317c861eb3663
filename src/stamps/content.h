// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "stamps/description/stamp.h"

namespace PDF {

class CCreator;

// Of the numbers in all content that stamping writes.
inline constexpr int kStampPrecision = 5;

// Writes the content of a stamp that is laid out into its form, and works out the areas of its links. Throws
// CStampError.
void GenerateStampContent(CXOStamp& stamp, CCreator& creator);

}  // namespace PDF
