// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "streams/stream.h"

namespace ZEB {
class IErrorContext;
}

// The bilevel images of MO:DCA documents and bare IOCA segments, as the pages of a TIFF file. What is wrong with the
// input is written to the standard error stream; the pages before it are kept.
namespace PDF {

// A trace of the fields goes to the standard output.
enum class TMODCATrace { eOff, eOn };

bool MayStartMODCA(int firstByte);

// Both answer false only if they have read the whole input without finding an image.
bool ConvertMODCAToTIFF(const ZEB::CStreamPtr& input, const ZEB::CStreamPtr& output, ZEB::IErrorContext* errorContext,
                        TMODCATrace trace = TMODCATrace::eOff);
bool ConvertIOCAToTIFF(const ZEB::CStreamPtr& input, const ZEB::CStreamPtr& output, ZEB::IErrorContext* errorContext,
                       TMODCATrace trace = TMODCATrace::eOff);

}  // namespace PDF
