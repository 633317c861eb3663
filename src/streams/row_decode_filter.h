// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "streams/buffered_filter.h"

namespace ZEB {

// The size of as many whole rows as fit the default block: at least one, at most `rowCount` unless that is 0.
size_t GetRowBlockSize(size_t rowSize, uint64_t rowCount = 0);

// A decoder that produces one row at a time and can be read in pieces of any size.
class CRowDecodeFilter : public CBufferedDecodeFilter {
 public:
  size_t GetRowSize() const { return m_rowSize; }

  bool Reset() override;
  size_t GetBlockSize() const override { return GetRowBlockSize(m_rowSize); }
  size_t OnRead(std::span<uint8_t> buffer) override;

 protected:
  using CBufferedDecodeFilter::CBufferedDecodeFilter;

  // Until this is called the filter delivers nothing.
  void SetRowSize(size_t rowSize) { m_rowSize = rowSize; }
  // Fills the whole row; false when there is none. It is not called once m_endOfData is set.
  virtual bool DecodeRow(std::span<uint8_t> row) = 0;
  // For DecodeRow: the row that it has filled is the last one, and only its first `size` bytes are data.
  void EndWithShortRow(size_t size) { m_shortRowSize = size; }

 private:
  // The size of the row that NextRow has filled.
  size_t NextRow(std::span<uint8_t> row);

  size_t m_rowSize = 0;
  std::optional<size_t> m_shortRowSize;
  std::vector<uint8_t> m_splitRow;
  std::span<const uint8_t> m_undelivered;  // The tail of m_splitRow.
};

}  // namespace ZEB
