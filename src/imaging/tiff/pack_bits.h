// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "streams/row_decode_filter.h"

// PackBits (TIFF 6.0, section 9). Unlike PDF's run-length coding it has no end mark, and packs each row by itself.
namespace TIFF {

// A packet that the source cuts short is completed with 0xFF.
class CPackBitsDecodeFilter final : public ZEB::CBufferedDecodeFilter {
 public:
  explicit CPackBitsDecodeFilter(ZEB::CStreamPtr source) : CBufferedDecodeFilter(std::move(source)) {}

  bool Reset() override;
  size_t OnRead(std::span<uint8_t> buffer) override;

 private:
  void StartPacket();

  size_t m_remaining = 0;
  std::optional<uint8_t> m_repeated;  // Nothing in a literal packet.
};

// Takes whole rows only.
class CPackBitsEncodeFilter final : public ZEB::CBufferedEncodeFilter {
 public:
  CPackBitsEncodeFilter(ZEB::CStreamPtr target, size_t rowSize)
      : CBufferedEncodeFilter(std::move(target)), m_rowSize(rowSize) {}

  size_t GetBlockSize() const override { return ZEB::GetRowBlockSize(m_rowSize); }
  size_t Write(std::span<const uint8_t> data) override;

 private:
  // Returns how many bytes from the start it has taken.
  size_t WritePacket(std::span<const uint8_t> bytes);

  size_t m_rowSize;
};

}  // namespace TIFF
