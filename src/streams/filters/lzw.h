// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "streams/buffered_filter.h"

namespace ZEB {

struct CLZWParameters {
  int32_t earlyChange = 1;
  // Bits per literal, 2 to 8.
  int32_t codeSize = 8;
  // The bit order of old TIFF files. The decoder detects it; the encoder never writes it.
  bool lowBitFirst = false;
};

// The code width and the next free code, which both sides of an LZW stream keep in step.
class CLZWCodeSpace {
 public:
  static constexpr int kMaxWidth = 12;
  static constexpr int kCodeCount = 1 << kMaxWidth;

  explicit CLZWCodeSpace(const CLZWParameters& parameters);

  int GetClearCode() const { return 1 << m_codeSize; }
  int GetEndCode() const { return GetClearCode() + 1; }
  int GetNextCode() const { return m_nextCode; }
  int GetWidth() const { return m_width; }
  bool IsFull() const { return m_nextCode == kCodeCount - 1; }

  void Clear();
  int TakeCode() { return m_nextCode++; }
  // Adds a bit if the next free code calls for it.
  void Widen();

 private:
  int m_codeSize;
  int m_earlyChange;
  int m_width = 0;
  int m_nextCode = 0;
};

// LZWDecode (ISO 32000-1, 7.4.4).
class CLZWDecodeFilter final : public CBufferedDecodeFilter {
 public:
  explicit CLZWDecodeFilter(CStreamPtr source, const CLZWParameters& parameters = {},
                            IErrorContext* errorContext = nullptr);

  // The parameters in effect, with the detected bit order.
  const CLZWParameters& GetParameters() const { return m_parameters; }

  bool IsValid() const override;
  bool Reset() override;
  size_t GetBlockSize() const override { return kDefaultBlockSize; }
  size_t OnRead(std::span<uint8_t> buffer) override;

 private:
  static constexpr int kNoCode = -1;

  struct SEntry {
    uint16_t prefix;
    uint8_t suffix;
  };

  int ReadCode();
  void DecodeCode();
  void Expand(int code);

  CLZWParameters m_parameters;
  CLZWCodeSpace m_codes;
  int m_previous = kNoCode;
  uint32_t m_bits = 0;
  int m_bitCount = 0;
  // Taken at the first read and given back at the end of the data, so that the parts of a page's content, all opened
  // at once, hold them only while each is read. A code reads only entries that the data defined before it.
  struct STables {
    std::array<SEntry, CLZWCodeSpace::kCodeCount> entries;
    std::array<uint8_t, CLZWCodeSpace::kCodeCount> string;  // Filled from the back.
  };
  std::unique_ptr<STables> m_tables;
  size_t m_undelivered = 0;
};

class CLZWEncodeFilter final : public CBufferedEncodeFilter {
 public:
  explicit CLZWEncodeFilter(CStreamPtr target, const CLZWParameters& parameters = {});
  ~CLZWEncodeFilter() override;

  bool IsValid() const override;
  size_t Write(std::span<const uint8_t> data) override;

 private:
  static constexpr int kNoCode = -1;
  static constexpr int kSlotCount = 6143;  // A prime, so that probing reaches every slot.

  struct SSlot {
    int32_t key = 0;
    int32_t code = kNoCode;
  };

  bool OnFinish() override;
  void Add(uint8_t byte);
  void StartTable();
  void WriteCode(int code);

  CLZWParameters m_parameters;
  CLZWCodeSpace m_codes;
  int m_prefix = kNoCode;
  uint32_t m_bits = 0;
  int m_bitCount = 0;
  std::array<SSlot, kSlotCount> m_slots;
};

}  // namespace ZEB
