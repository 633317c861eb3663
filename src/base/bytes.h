#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ZEB {

// Two views of the same memory.
inline std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
inline std::string_view AsText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Two upper-case digits for each byte.
std::string ToHex(std::span<const uint8_t> bytes);

}  // namespace ZEB
