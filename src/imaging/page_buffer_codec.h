// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/codec.h"

namespace PDF {

// The base of codecs that hold a whole page in memory, in the common sample layout. A reader whose data fill the page
// in one order may hold only the bytes that its data reach, so that memory follows the file rather than its header;
// what they do not reach reads as absent, and a row that is not held whole as one that could not be read.
class CPageBufferCodec : public CCodec {
 protected:
  // The order in which the rows are held.
  enum class TRowOrder { eTopDown, eBottomUp };

  using CCodec::CCodec;

  // A page of zeros that fits the description.
  bool AllocatePage() {
    if (!SetRowLayout()) return false;
    m_order = TRowOrder::eTopDown;
    m_page.assign(m_rowBytes * m_description.height, 0);
    return true;
  }
  // Holds nothing yet; the row layout must be set.
  void StartHolding(TRowOrder order) {
    m_order = order;
    m_page.clear();
  }
  // Holds so many more bytes, zeros, in the order of the rows.
  std::span<uint8_t> AddBytes(size_t count) {
    const size_t size = m_page.size();
    m_page.resize(size + count);
    return std::span(m_page).subspan(size);
  }
  // Keeps the first so many bytes held.
  void KeepHeldBytes(size_t size) { m_page.resize(std::min(size, m_page.size())); }
  size_t CountHeldBytes() const { return m_page.size(); }
  size_t CountWholeRows() const { return m_rowBytes == 0 ? 0 : m_page.size() / m_rowBytes; }
  // A row that is held whole; counted from the top.
  std::span<uint8_t> GetPageRow(size_t row) { return std::span(m_page).subspan(GetHeldOffset(row), m_rowBytes); }

  bool ReadRow(int row, std::span<uint8_t> buffer) override {
    const size_t offset = std::min(GetHeldOffset(row), m_page.size());
    const size_t held = std::min(m_rowBytes, m_page.size() - offset);
    std::copy_n(m_page.begin() + static_cast<std::ptrdiff_t>(offset), held, buffer.begin());
    if (held == m_rowBytes) return true;
    FillAbsent(buffer, held);
    return false;
  }
  // The part of a row from `held` on, which the data did not reach.
  virtual void FillAbsent(std::span<uint8_t> row, size_t held) const { std::ranges::fill(row.subspan(held), 0); }

  bool WriteRow(int row, std::span<const uint8_t> data) override {
    std::ranges::copy(data, GetPageRow(row).begin());
    return true;
  }
  bool CloseFormat() override {
    m_page = std::vector<uint8_t>();
    m_order = TRowOrder::eTopDown;
    return true;
  }

  // The bytes held, in m_order.
  std::vector<uint8_t> m_page;

 private:
  size_t GetHeldOffset(size_t row) const {
    const size_t index = m_order == TRowOrder::eTopDown ? row : m_description.height - 1 - row;
    return index * m_rowBytes;
  }

  TRowOrder m_order = TRowOrder::eTopDown;
};

}  // namespace PDF
