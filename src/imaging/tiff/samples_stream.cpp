// SPDX-License-Identifier: Apache-2.0
#include "imaging/tiff/samples_stream.h"

#include <algorithm>
#include <utility>

#include "imaging/sample_rows.h"
#include "streams/row_decode_filter.h"

namespace TIFF {

CSamplesStream::CSamplesStream(CImagePtr image, ZEB::CStreamPtr source)
    : m_image(std::move(image)), m_description(m_image->GetDescription()), m_source(std::move(source)) {}

void CSamplesStream::SetRows(size_t rowSize, uint64_t rowCount, size_t unitSize) {
  if (!m_description.IsConsistent()) return;
  m_rowSize = rowSize;
  m_rowCount = rowCount;
  m_unitSize = unitSize == 0 ? rowSize : unitSize;
}

uint64_t CSamplesStream::CountStoredRows(uint32_t rows) const {
  return PDF::DivideRoundingUp(rows, std::max(m_description.GetStoredRowHeight(), 1u));
}

void CSamplesStream::NoteFilledRow(uint64_t index) const {
  const uint64_t height = std::max(m_description.GetStoredRowHeight(), 1u);
  m_image->NoteFilledRows(index * height, height);
}

bool CSamplesStream::Reset() {
  m_position = 0;
  m_nextRow = 0;
  m_undelivered = {};
  return !m_source || m_source->Reset();
}

size_t CSamplesStream::GetBlockSize() const { return ZEB::GetRowBlockSize(m_rowSize); }

size_t CSamplesStream::OnRead(std::span<uint8_t> buffer) {
  size_t total = 0;
  while (IsValid() && buffer.size() - total >= m_unitSize) {
    if (m_undelivered.empty() && m_nextRow < m_rowCount) {
      m_row.resize(m_rowSize);
      m_undelivered = std::span(m_row).first(ProduceRow(m_row, m_nextRow));
      m_nextRow = m_undelivered.size() == m_rowSize ? m_nextRow + 1 : m_rowCount;
    }
    const size_t count = std::min(m_undelivered.size(), buffer.size() - total) / m_unitSize * m_unitSize;
    if (count == 0) break;
    std::ranges::copy(m_undelivered.first(count), buffer.begin() + total);
    m_undelivered = m_undelivered.subspan(count);
    total += count;
  }
  m_position += static_cast<int64_t>(total);
  return total;
}

}  // namespace TIFF
