// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/byte_reader.h"
#include "streams/stream.h"

namespace ZEB {

// The length of the UTF-8 sequence that this byte starts; 1 for a byte that starts none.
constexpr size_t GetUtf8SequenceLength(uint8_t lead) {
  if (lead < 0xC2 || lead > 0xF4) return 1;
  return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The first bytes of a text, from which its encoding is guessed.
class CTextSample {
 public:
  // Reads on until the sample has `size` bytes or the stream ends.
  void Extend(IByteStream& source, size_t size);

  std::span<const uint8_t> GetBytes() const { return m_bytes; }
  // The zero bytes by their offset modulo 4.
  std::array<size_t, 4> CountZeros() const;
  // The byte order, if the zero bytes are those of mostly Latin text in UTF-16.
  std::optional<TByteOrder> GuessUtf16Order() const;
  // Traces each one.
  void RemoveZeros(std::string_view traceComponent);

 private:
  std::vector<uint8_t> m_bytes;
};

}  // namespace ZEB
