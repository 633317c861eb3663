// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "codecs/jbig2/segment_input.h"

namespace JBIG2 {

struct CSymbolDictionary {
  TBitmapList symbols;       // Those that it exports.
  CBitmapContexts contexts;  // Empty unless retained.
};

// T.88, 6.5 and 7.4.2.
CSymbolDictionary DecodeSymbolDictionary(CSegmentInput& input);

}  // namespace JBIG2
