// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The MQ coder of T.88, Annex E.
namespace JBIG2 {

// What is known of one context: twice its row of Table E.1, plus its more probable symbol. Starts at 0.
enum class TContext : uint8_t {};
using TContexts = std::vector<TContext>;

struct CEstimate {
  uint16_t qe;
  TContext afterMoreProbable;
  TContext afterLessProbable;
};

// Table E.1, indexed by context.
extern const std::array<CEstimate, 94> kEstimates;

// Decodes binary decisions. Beyond the end of the data it behaves as after the final marker.
class CArithmeticDecoder {
 public:
  explicit CArithmeticDecoder(std::span<const uint8_t> data) : m_data(data), m_code(ByteAt(0) << 16) {
    ReadByte();
    m_code <<= 7;
    m_bitsLeft -= 7;
  }

  [[gnu::always_inline]] uint32_t Decode(TContext& context) {
    const CEstimate& estimate = kEstimates[static_cast<uint8_t>(context)];
    const uint32_t moreProbable = static_cast<uint8_t>(context) & 1;
    m_interval -= estimate.qe;

    bool isLessProbable;
    if (m_code >> 16 >= estimate.qe) {
      m_code -= uint32_t{estimate.qe} << 16;
      if (m_interval & kHalf) [[likely]] {
        return moreProbable;
      }
      isLessProbable = m_interval < estimate.qe;
    } else {
      isLessProbable = m_interval >= estimate.qe;
      m_interval = estimate.qe;
    }
    context = isLessProbable ? estimate.afterLessProbable : estimate.afterMoreProbable;
    do {
      if (m_bitsLeft == 0) ReadByte();
      m_interval <<= 1;
      m_code <<= 1;
      --m_bitsLeft;
    } while (!(m_interval & kHalf));
    return moreProbable ^ isLessProbable;
  }

 private:
  static constexpr uint32_t kHalf = 0x8000;
  static constexpr uint32_t kLastStuffedByte = 0x8F;

  uint32_t ByteAt(size_t position) const { return position < m_data.size() ? m_data[position] : 0xFF; }

  void ReadByte() {
    m_bitsLeft = 8;
    if (ByteAt(m_position) != 0xFF) {
      m_code += ByteAt(++m_position) << 8;
    } else if (ByteAt(m_position + 1) > kLastStuffedByte) {
      m_code += 0xFF00;
    } else {
      m_code += ByteAt(++m_position) << 9;
      m_bitsLeft = 7;
    }
  }

  std::span<const uint8_t> m_data;
  size_t m_position = 0;
  uint32_t m_code;
  uint32_t m_interval = kHalf;
  int m_bitsLeft = 0;
};

// Encodes binary decisions.
class CArithmeticEncoder {
 public:
  void Encode(TContext& context, uint32_t decision) {
    const CEstimate& estimate = kEstimates[static_cast<uint8_t>(context)];
    const bool isLessProbable = decision != (static_cast<uint8_t>(context) & 1u);
    m_interval -= estimate.qe;
    if (!isLessProbable && (m_interval & kHalf)) [[likely]] {
      m_code += estimate.qe;
      return;
    }
    if (isLessProbable == (m_interval < estimate.qe)) {
      m_code += estimate.qe;
    } else {
      m_interval = estimate.qe;
    }
    context = isLessProbable ? estimate.afterLessProbable : estimate.afterMoreProbable;
    Renormalize();
  }

  // The coded data, with its final marker.
  std::vector<uint8_t> Finish() &&;

 private:
  static constexpr uint32_t kHalf = 0x8000;

  void Renormalize();
  void WriteByte();

  std::vector<uint8_t> m_bytes{0};  // The first byte stands for the one before the data.
  uint32_t m_code = 0;
  uint32_t m_interval = kHalf;
  int m_bitsLeft = 12;
};

}  // namespace JBIG2
