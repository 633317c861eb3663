// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/trace.h"

// The linearizer keeps every token as it was written, so that rewriting a file changes no value. These functions read
// and write the text of tokens.
namespace PDL {

using PDString = std::string;

// Diagnostics go to the trace.
template <class... Args>
void PDPrintf(std::string_view format, const Args&... args) {
  ZEB::TraceDebug("Linearizer", format, args...);
}

// Both skip leading spaces, take a minus sign anywhere, and stop at any other character.
int64_t PDAtol(std::string_view text);
double PDAtof(std::string_view text);
// At most three decimals.
PDString PDFormatReal(double value);

// Without the slash and the escapes.
PDString PDDecodeName(std::string_view token);

enum class TStringBytes {
  Raw,
  Narrowed,  // UTF-16 text whose characters all fit a byte becomes those bytes.
};
PDString PDDecodeString(std::string_view token, TStringBytes bytes = TStringBytes::Raw);

enum class TStringForm { LiteralKeepingOctalEscapes, Literal, Hexadecimal };
PDString PDEncodeString(std::string_view bytes, TStringForm form);

inline constexpr std::string_view kByteOrderMark = "\xFE\xFF";

}  // namespace PDL
