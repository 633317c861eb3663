// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "streams/stream.h"

namespace ZEB {

// A read-only concatenation of streams, with an optional separator between neighbours. A part that fails ends early
// and reading goes on with the next; ReadSome reports the failure in place of the end of the data.
class CCompoundStream final : public IByteStream {
 public:
  static constexpr uint32_t kAtEnd = 0xFFFFFFFF;

  explicit CCompoundStream(std::string_view separator = {});

  // Puts `part` in front of the part with that index. False for an unusable part or an index that does not exist.
  bool Append(CStreamPtr part, uint32_t index = kAtEnd);

  bool IsValid() const override;
  int64_t GetLength() const override { return m_length; }
  bool IsSeekable() const override { return true; }
  bool Reset() override;
  // kToEnd succeeds without moving. A skip back stays within the current part.
  bool Skip(int64_t count) override;
  int64_t Tell() const override { return m_position; }
  bool Seek(int64_t position) override;
  size_t OnRead(std::span<uint8_t> buffer) override { return ZeroIfFailed(ReadSome(buffer)); }
  size_t ReadSome(std::span<uint8_t> buffer) override;
  size_t Write(std::span<const uint8_t>) override { return 0; }

 private:
  bool EnterNextEntry();
  static int64_t ReadThrough(IByteStream& entry, int64_t count);

  CStreamPtr m_separator;
  std::vector<CStreamPtr> m_entries;  // The parts and the separators between them.
  size_t m_current = 0;
  int64_t m_entryStart = 0;
  int64_t m_position = 0;
  int64_t m_length = 0;
  bool m_partFailed = false;
};

}  // namespace ZEB
