// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "quarnel/compliance.h"

namespace PDF {

// ISO 32000-1, 14.8.4.
struct CStandardStructureType {
  std::string_view name;
  TPDFCompliance since = ePDF14;
  // What stands for it in earlier versions; empty for the types that PDF 1.4 has.
  std::string_view replacement = {};
};

// Null if the name is not that of a standard type.
const CStandardStructureType* FindStandardStructureType(std::string_view name);

}  // namespace PDF
