// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "streams/buffered_filter.h"

namespace ZEB {

// The base of decoders of printable text, in which a group of characters stands for up to four bytes.
class CTextDecodeFilter : public CBufferedDecodeFilter {
 public:
  bool Reset() override;
  size_t OnRead(std::span<uint8_t> buffer) override;

 protected:
  using CBufferedDecodeFilter::CBufferedDecodeFilter;

  // Reads one group and calls Deliver for its bytes, or sets m_endOfData, or both.
  virtual void DecodeGroup() = 0;
  // The bytes are the `count` most significant ones of `group`.
  void Deliver(uint32_t group, int count) {
    m_group = group;
    m_undelivered = count;
  }

  // The next character that is neither a space nor a control character.
  int GetVisibleChar() {
    int c = m_input->GetChar();
    while (c >= 0 && c <= ' ') c = m_input->GetChar();
    return c;
  }
  // False when the source ends before this character.
  bool SkipPast(char mark);

 private:
  uint32_t m_group = 0;
  int m_undelivered = 0;
};

}  // namespace ZEB
