// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The PostScript programs of CMap streams (Adobe Technical Note 5014).
namespace PDF {

struct CCMapInfo;
struct CCMapRanges;

inline constexpr std::string_view kAdobeRegistry = "Adobe";

// The code space is derived from the CID ranges, and for a length of codes without any from the notdef ranges; one
// without either, that uses no other CMap, gets one all the same. `uniqueId` becomes part of the XUID.
std::string MakeCMapText(const CCMapInfo& info, const CCMapRanges& ranges, int uniqueId);

// Maps each of up to 256 one-byte codes to the CID of the same number. The name is also that of the ordering.
std::string MakeIdentityCMapText(std::string_view name, size_t codeCount);

}  // namespace PDF
