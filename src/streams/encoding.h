// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "streams/stream.h"

namespace ZEB {

// Names a text encoding.
struct SEncoding {
  enum class Kind : uint8_t { Unknown = 0, Utf8 = 2, Utf16 = 3, Utf32 = 4, System = 5, Console = 6 };
  enum class Order : uint8_t { Unspecified = 0, LittleEndian = 1, BigEndian = 2 };

  Kind kind = Kind::Unknown;
  Order byteOrder = Order::Unspecified;

  bool operator==(const SEncoding&) const = default;
};

inline constexpr SEncoding kUnknownEncoding{};
inline constexpr SEncoding kUtf8Encoding{SEncoding::Kind::Utf8};
inline constexpr SEncoding kUtf16LEEncoding{SEncoding::Kind::Utf16, SEncoding::Order::LittleEndian};
inline constexpr SEncoding kUtf16BEEncoding{SEncoding::Kind::Utf16, SEncoding::Order::BigEndian};
inline constexpr SEncoding kUtf32LEEncoding{SEncoding::Kind::Utf32, SEncoding::Order::LittleEndian};
inline constexpr SEncoding kUtf32BEEncoding{SEncoding::Kind::Utf32, SEncoding::Order::BigEndian};
inline constexpr SEncoding kSystemEncoding{SEncoding::Kind::System};

inline constexpr size_t kEncodingSampleSize = 1024;

std::string_view GetEncodingName(SEncoding encoding);

// Judges by a byte-order mark, else by the zero bytes and sequences in the start of the stream. Plain ASCII is
// unknown. Leaves the stream behind the bytes it looked at.
SEncoding DetectEncoding(const CStreamPtr& source, size_t sampleSize = kEncodingSampleSize);

// Whether a sample is UTF-8 with at least one sequence beyond ASCII. It may be cut inside its last sequence.
bool IsUtf8(std::span<const uint8_t> sample);

}  // namespace ZEB
