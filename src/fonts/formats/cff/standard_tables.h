// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The predefined data of the format: Technical Note 5176, appendices A to C.
namespace CFF {

// Names a standard string or, from kStandardStringCount on, an entry of the String INDEX. 0 stands for no string.
using SID = uint16_t;

inline constexpr size_t kStandardStringCount = 391;

// For each code the SID of its glyph.
using Encoding = std::array<SID, 256>;

// These are the values of the Encoding and charset operators that are not offsets.
inline constexpr int64_t kStandardEncodingID = 0;
inline constexpr int64_t kExpertEncodingID = 1;
inline constexpr int64_t kPredefinedCharsetCount = 3;

std::string_view GetStandardString(SID sid);
std::optional<SID> FindStandardString(std::string_view text);

const Encoding& GetStandardEncoding();
const Encoding& GetExpertEncoding();
// ISOAdobe, Expert or ExpertSubset: for each glyph its SID.
std::span<const SID> GetPredefinedCharset(size_t id);

}  // namespace CFF
