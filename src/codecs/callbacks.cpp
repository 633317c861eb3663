// SPDX-License-Identifier: Apache-2.0
#include "codecs/callbacks.h"

#include <algorithm>

#include "base/checked_size.h"

namespace ZEB {

// Collects data of unknown size: it grows the buffer by one 64 KiB block per call and asks for
// bytes at the running offset, so a short count goes on and only zero ends it.
std::optional<std::vector<uint8_t>> ReadThrough(const TReadCallback& read) {
  constexpr size_t kBlockSize = size_t{64} * 1024;
  std::vector<uint8_t> data;
  for (size_t size = 0; size <= kMaxAllocation;) {
    data.resize(size + kBlockSize);
    const size_t count = std::min(read(std::span(data).subspan(size), size), kBlockSize);
    size += count;
    if (count == 0) {
      data.resize(size);
      return data;
    }
  }
  return std::nullopt;
}

}  // namespace ZEB
