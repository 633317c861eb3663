// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "streams/filter.h"

namespace PDF {

// A read-only stream of fixed length that is computed from a table by CID. The table must outlive it.
class CCIDTableStream : public ZEB::CDecodeFilter {
 public:
  int64_t GetLength() const final { return m_length; }
  size_t GetBlockSize() const final;
  bool Reset() final;

 protected:
  explicit CCIDTableStream(size_t length);

  size_t GetRemaining() const { return static_cast<size_t>(m_length - m_position); }
  size_t Produced(size_t count);
};

// The data of a CIDSet (ISO 32000-1, 9.8.3.1): one bit for each CID up to the last in the set. CID 0 is always in it.
class CCIDSetStream final : public CCIDTableStream {
 public:
  explicit CCIDSetStream(std::span<const uint8_t> isInSet);

  bool IsValid() const override { return m_isInSet.data() != nullptr; }
  size_t OnRead(std::span<uint8_t> buffer) override;

 private:
  std::span<const uint8_t> m_isInSet;
};

// The data of a CIDToGIDMap (ISO 32000-1, 9.7.4.2). It is read in whole glyph indexes; kNoGlyph becomes 0.
class CCIDToGIDStream final : public CCIDTableStream {
 public:
  explicit CCIDToGIDStream(std::span<const uint16_t> glyphs) : CCIDTableStream(glyphs.size_bytes()), m_glyphs(glyphs) {}

  bool IsValid() const override { return !m_glyphs.empty(); }
  size_t OnRead(std::span<uint8_t> buffer) override;

 private:
  std::span<const uint16_t> m_glyphs;
};

}  // namespace PDF
