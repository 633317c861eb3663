// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace Support {

// A PDF with what differs between two conversions of one input masked: dates, also those of ICC profiles, XMP instance
// and document IDs, the file identifier and, since the identifier's length varies, the offset of the last
// cross-reference section.
std::string MaskVolatileParts(std::string_view pdf);
// The same for the objects of the PDF as qpdf writes them out, object streams opened, whose compressed data would hide
// what differs.
std::string MaskVolatileObjects(std::string_view pdf);

}  // namespace Support
