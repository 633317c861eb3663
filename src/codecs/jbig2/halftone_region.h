// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "codecs/jbig2/segment_input.h"

// Grey pictures coded as a grid of patterns.
namespace JBIG2 {

// T.88, 6.7 and 7.4.4.
TBitmapList DecodePatternDictionary(CSegmentInput& input);

// T.88, 6.6 and 7.4.5, after the region information.
void DecodeHalftoneSegment(CBitmap& bitmap, CSegmentInput& input);

}  // namespace JBIG2
