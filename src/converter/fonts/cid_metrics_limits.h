// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pdf/objects/object_ptr.h"

namespace PDF {

enum class TCIDMetrics { Widths, VerticalMetrics };

// The W or W2 array of a CIDFont rewritten so that none of its arrays holds more elements than PDF/A-1 allows
// (ISO 19005-1, 6.1.12), while every CID keeps its metrics. Empty if the array keeps within the limit already.
CObjectPtr FitCIDMetricsToLimit(const CObjectPtr& cidFont, TCIDMetrics kind);

// Both arrays of the CIDFont, in its place; an indirect one is given the new value. True if either changed.
bool FitCIDMetricsToLimits(const CObjectPtr& cidFont);

}  // namespace PDF
