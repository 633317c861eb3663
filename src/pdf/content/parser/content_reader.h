// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "streams/buffered_input_stream.h"

namespace PDF {

// The input of a content parser. It can look any distance ahead, which finding the end of an inline image takes: going
// back in compressed content would mean decoding it again from its start.
class CContentReader final : public ZEB::CBufferedInputStream {
 public:
  using CBufferedInputStream::CBufferedInputStream;

  // The unread bytes, at least `count` of them unless the content ends before. Valid until the next read or look.
  std::span<const uint8_t> LookAhead(size_t count);

  // What damaged inline images have shown, so that no number of them makes reading quadratic.
  bool hasNoMoreImageEnds = false;
  bool hasRunawayFilters = false;

 private:
  bool ExtendBuffer();

  std::vector<uint8_t> m_held;
};

}  // namespace PDF
