// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "streams/memory_stream.h"

namespace Support {

// A memory stream that notes where each read starts and how much it asks for.
class CNotingStream final : public ZEB::CMemoryStream {
 public:
  using CMemoryStream::CMemoryStream;
  std::vector<std::pair<int64_t, size_t>> reads;

 private:
  size_t OnRead(std::span<uint8_t> buffer) override {
    reads.emplace_back(Tell(), buffer.size());
    return CMemoryStream::OnRead(buffer);
  }
};

}  // namespace Support
