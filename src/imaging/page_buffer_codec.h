#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/codec.h"

namespace PDF {

// The base of codecs that hold a whole page in memory, in the common sample layout.
class CPageBufferCodec : public CCodec {
 protected:
  using CCodec::CCodec;

  // A page of zeros that fits the description.
  bool AllocatePage() {
    if (!SetRowLayout()) return false;
    m_page.assign(m_rowBytes * m_description.height, 0);
    return true;
  }
  std::span<uint8_t> GetPageRow(size_t row) { return std::span(m_page).subspan(row * m_rowBytes, m_rowBytes); }

  bool ReadRow(int row, std::span<uint8_t> buffer) override {
    std::ranges::copy(GetPageRow(row), buffer.begin());
    return true;
  }
  bool WriteRow(int row, std::span<const uint8_t> data) override {
    std::ranges::copy(data, GetPageRow(row).begin());
    return true;
  }
  bool CloseFormat() override {
    m_page = std::vector<uint8_t>();
    return true;
  }

  std::vector<uint8_t> m_page;
};

}  // namespace PDF
