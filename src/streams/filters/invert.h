// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "streams/buffered_filter.h"

namespace ZEB {

// Delivers the complement of every byte.
class CInvertDecodeFilter final : public CBufferedDecodeFilter {
 public:
  explicit CInvertDecodeFilter(CStreamPtr source);

  size_t OnRead(std::span<uint8_t> buffer) override;
};

}  // namespace ZEB
