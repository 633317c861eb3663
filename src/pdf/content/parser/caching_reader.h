// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <utility>

#include "streams/stream.h"

namespace PDF {

// Reads from a source, and writes a copy of all that it reads to a target.
class CCachingReader final : public ZEB::IByteStream {
 public:
  CCachingReader(ZEB::CStreamPtr source, ZEB::CStreamPtr target)
      : m_source(std::move(source)), m_target(std::move(target)) {}

  bool IsValid() const override { return ZEB::IsUsable(m_source) && ZEB::IsUsable(m_target); }
  int64_t GetLength() const override { return m_source ? m_source->GetLength() : 0; }
  bool IsSeekable() const override { return false; }
  bool Reset() override { return HasBoth() && m_source->Reset() && m_target->Reset(); }
  bool Skip(int64_t count) override { return HasBoth() && m_source->Skip(count) && m_target->Skip(count); }
  int64_t Tell() const override { return m_source ? m_source->Tell() : 0; }
  bool Seek(int64_t position) override { return HasBoth() && m_source->Seek(position) && m_target->Seek(position); }
  size_t GetBlockSize() const override { return m_source ? m_source->GetBlockSize() : 1; }
  size_t Write(std::span<const uint8_t>) override { return ZEB::RefuseWrite(); }

  size_t OnRead(std::span<uint8_t> buffer) override {
    const size_t count = m_source ? m_source->OnRead(buffer) : 0;
    if (count > 0 && m_target) m_target->WriteAll(buffer.first(count));
    return count;
  }

 private:
  bool HasBoth() const { return m_source && m_target; }

  ZEB::CStreamPtr m_source;
  ZEB::CStreamPtr m_target;
};

}  // namespace PDF
