// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "streams/filter.h"

namespace ZEB {

// A window into another stream; positions are relative to the window. Writing past its end extends it.
class CEmbeddedStream final : public CFilter {
 public:
  // The window is cut at the end of the source. A length of 0 or less reaches to that end.
  CEmbeddedStream(CStreamPtr source, int64_t offset, int64_t length);

  size_t GetBlockSize() const override;
  size_t OnRead(std::span<uint8_t> buffer) override { return ZeroIfFailed(ReadSome(buffer)); }
  size_t ReadSome(std::span<uint8_t> buffer) override;
  size_t Write(std::span<const uint8_t> data) override;

 private:
  int64_t m_offset;
};

}  // namespace ZEB
