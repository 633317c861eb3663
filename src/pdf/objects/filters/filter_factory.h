// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "pdf/objects/object_ptr.h"

namespace PDF {

// Makes the stream filter that a PDF filter name and its DecodeParms stand for. `object` is the stream whose data
// passes through: it supplies the image keys and receives the reports. The result is empty if there is no such filter.
class CFilterFactory {
 public:
  static ZEB::CStreamPtr CreateDecodeFilter(const ZEB::CStreamPtr& source, std::string_view name,
                                            const CObjectPtr& object, const CObjectPtr& parameters);
  static ZEB::CStreamPtr CreateEncodeFilter(const ZEB::CStreamPtr& target, std::string_view name,
                                            const CObjectPtr& object, const CObjectPtr& parameters);

  // Whether the DecodeParms given to the encoder still describe what it writes. JBIG2 data is written without globals.
  static bool KeepsParameters(std::string_view name) { return name != "JBIG2Decode"; }
  // Whether it is one of the short names that inline images use.
  static bool IsAbbreviatedName(std::string_view name);
  // The long form of an abbreviated name; any other name as it is.
  static std::string_view GetFullName(std::string_view name);
};

}  // namespace PDF
