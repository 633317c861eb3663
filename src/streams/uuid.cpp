// SPDX-License-Identifier: Apache-2.0
#include "streams/uuid.h"

#include <array>
#include <cstdint>
#include <system_error>

#include "base/ascii.h"
#include "base/bytes.h"
#include "base/unicode.h"
#include "platform/random.h"

namespace ZEB {

// RFC 4122, 4.4.
std::u16string CreateUuidString() {
  // Fills 16 bytes at random, overwrites the version and variant bits, and spells them in
  // hexadecimal with hyphens.
  constexpr uint8_t kRandomVersion = 0x40;
  constexpr uint8_t kStandardVariant = 0x80;
  std::array<uint8_t, 16> bytes;
  try {
    Platform::FillRandom(bytes);
  } catch (const std::system_error&) {
    return {};
  }
  // The shift clears the high half for the version: 0xAB becomes 0x4A.
  bytes[6] = kRandomVersion | bytes[6] >> 4;
  bytes[8] = kStandardVariant | bytes[8] >> 2;

  std::string text = ToLower(ToHex(bytes));
  // Positions count the hyphens already inserted, so they must ascend.
  for (const size_t position : {8, 13, 18, 23}) text.insert(position, 1, '-');
  return Latin1ToWide(text);
}

}  // namespace ZEB
