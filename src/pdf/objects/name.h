// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace PDF {

// The bytes of a name, without the slash and with escapes resolved. A name cannot hold a zero byte and ends at one.
class CName : public std::string {
 public:
  CName() = default;
  CName(const char* text) : std::string(text ? text : "") {}
  CName(std::string_view text) : std::string(text.substr(0, text.find('\0'))) {}
  CName(const std::string& text) : CName(std::string_view(text)) {}
};

// DEL (0x7F) is a regular character: ISO 32000-1, 7.3.5 recommends an escape for it, which object syntax leaves out.
enum class TDelete { Escaped, Plain };

// The name in file syntax: a slash and the bytes, with #xx escapes. With a capacity (which counts a terminator), the
// result ends before the first byte for which there is not enough room.
std::string WriteName(std::string_view name, size_t capacity = std::string::npos, TDelete del = TDelete::Escaped);

}  // namespace PDF
