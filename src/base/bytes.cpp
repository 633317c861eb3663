// SPDX-License-Identifier: Apache-2.0
#include "base/bytes.h"

#include "base/ascii.h"

namespace ZEB {

std::string ToHex(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const uint8_t byte : bytes) {
    text += kHexDigits[byte / 16];
    text += kHexDigits[byte % 16];
  }
  return text;
}

}  // namespace ZEB
