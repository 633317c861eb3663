// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/name.h"

#include "base/ascii.h"
#include "pdf/objects/syntax/characters.h"

namespace PDF {

// Turns the bytes of a name into file syntax, each written plainly or as #xx, and stops at a zero
// byte.
std::string WriteName(std::string_view name, size_t capacity, TDelete del) {
  constexpr uint8_t kDelete = 0x7F;
  constexpr size_t kSpareRoom = 2;
  std::string text = "/";
  for (const uint8_t byte : name) {
    if (byte == 0) break;
    const bool isPlain =
        byte > ' ' && (byte <= '~' || (byte == kDelete && del == TDelete::Plain)) && byte != '#' && IsRegular(byte);
    // Keeps the result two characters below the capacity: with 5, "A B" gives "/A", as 2 + 3 + 2
    // exceeds 5.
    if (text.size() + (isPlain ? 1 : 3) + kSpareRoom > capacity) break;
    if (isPlain) {
      text += static_cast<char>(byte);
    } else {
      text += {'#', ZEB::kHexDigits[byte / 16], ZEB::kHexDigits[byte % 16]};
    }
  }
  return text;
}

}  // namespace PDF
