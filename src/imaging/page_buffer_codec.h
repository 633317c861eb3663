#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/codec.h"
#include "imaging/sample_rows.h"

namespace PDF {

// The base of codecs that hold a whole page in memory, in the common sample layout. A reader whose data fill the rows
// in order may hold only the rows that its data reach, so that memory follows the file rather than its header; the
// other rows read as absent.
class CPageBufferCodec : public CCodec {
 protected:
  using CCodec::CCodec;

  // A page of zeros that fits the description.
  bool AllocatePage() {
    if (!SetRowLayout()) return false;
    m_firstHeldRow = 0;
    m_page.assign(m_rowBytes * m_description.height, 0);
    return true;
  }
  // Holds the `count` rows from `first` on, zeros, and no others; the row layout must be set.
  std::span<uint8_t> HoldRows(size_t first, size_t count) {
    m_firstHeldRow = first;
    m_page.assign(m_rowBytes * count, 0);
    return m_page;
  }
  // Appends rows of zeros to those held, which start at the top.
  std::span<uint8_t> AddRows(size_t count) {
    const size_t size = m_page.size();
    m_page.resize(size + m_rowBytes * count);
    return std::span(m_page).subspan(size);
  }
  // Keeps the rows held that the first so many bytes of them reach.
  void KeepHeldBytes(size_t size) { m_page.resize(DivideRoundingUp(size, m_rowBytes) * m_rowBytes); }
  size_t CountHeldRows() const { return m_rowBytes == 0 ? 0 : m_page.size() / m_rowBytes; }
  // A row that is held.
  std::span<uint8_t> GetPageRow(size_t row) {
    return std::span(m_page).subspan((row - m_firstHeldRow) * m_rowBytes, m_rowBytes);
  }

  bool ReadRow(int row, std::span<uint8_t> buffer) override {
    const auto index = static_cast<size_t>(row);
    if (index >= m_firstHeldRow && index - m_firstHeldRow < CountHeldRows()) {
      std::ranges::copy(GetPageRow(index), buffer.begin());
    } else {
      FillAbsentRow(buffer);
    }
    return true;
  }
  // A row that the data did not reach.
  virtual void FillAbsentRow(std::span<uint8_t> row) const { std::ranges::fill(row, 0); }

  bool WriteRow(int row, std::span<const uint8_t> data) override {
    std::ranges::copy(data, GetPageRow(row).begin());
    return true;
  }
  bool CloseFormat() override {
    m_page = std::vector<uint8_t>();
    m_firstHeldRow = 0;
    return true;
  }

  // The rows held, from m_firstHeldRow on.
  std::vector<uint8_t> m_page;
  size_t m_firstHeldRow = 0;
};

}  // namespace PDF
