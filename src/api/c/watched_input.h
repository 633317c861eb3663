// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "streams/filter.h"

namespace API {

// Remembers whether a read of a stream, or of a duplicate, has failed. To the parser that looks like damage, which it
// recovers from.
class CWatchedInput final : public ZEB::CDelegateFilter {
 public:
  explicit CWatchedInput(ZEB::CStreamPtr stream, std::shared_ptr<bool> hasFailed = std::make_shared<bool>())
      : CDelegateFilter(std::move(stream)), m_hasFailed(std::move(hasFailed)) {}

  bool HasReadFailed() const { return *m_hasFailed; }

  size_t OnRead(std::span<uint8_t> buffer) override { return ZEB::ZeroIfFailed(ReadSome(buffer)); }

  size_t ReadSome(std::span<uint8_t> buffer) override {
    const size_t count = CDelegateFilter::ReadSome(buffer);
    // A damaged file may well point beyond its own end.
    if (count == ZEB::kReadFailed && (GetLength() == ZEB::kUnknownLength || Tell() < GetLength())) *m_hasFailed = true;
    return count;
  }

  ZEB::CStreamPtr Duplicate() override { return ZEB::MakeObject<CWatchedInput>(m_stream, m_hasFailed); }

 private:
  std::shared_ptr<bool> m_hasFailed;
};

}  // namespace API
