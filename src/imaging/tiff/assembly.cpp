// SPDX-License-Identifier: Apache-2.0
#include "imaging/tiff/assembly.h"

#include <algorithm>
#include <utility>

#include "base/bit_reader.h"
#include "base/bit_writer.h"
#include "base/checked_size.h"
#include "imaging/sample_rows.h"

namespace TIFF {

CStripedStream::CStripedStream(CImagePtr image, std::span<const CExtent> strips)
    : CSamplesStream(std::move(image)), m_strips(strips) {
  SetRows(m_description.GetStoredRowSize(m_description.width), CountStoredRows(m_description.height));
}

// Where the strips are as many as RowsPerStrip divides the image into, each strip is known to begin its rows; where
// they are not, RowsPerStrip is wrong and the strips are read one after the other for as many rows as they hold.
bool CStripedStream::HasStripPerRowsPerStrip() const {
  const uint64_t rowsPerStrip = CountStoredRows(m_description.rowsPerStrip);
  return rowsPerStrip != 0 &&
         PDF::DivideRoundingUp(CountStoredRows(m_description.height), rowsPerStrip) == m_strips.size();
}

size_t CStripedStream::ProduceRow(std::span<uint8_t> row, uint64_t index) {
  if (index == 0) {
    m_nextStrip = m_rowsLeftInStrip = 0;
    m_stripsBeginTheirRows = HasStripPerRowsPerStrip();
  }
  if (m_rowsLeftInStrip > 0) {
    --m_rowsLeftInStrip;
    const size_t count = m_decoder ? m_decoder->ReadBlock(row) : 0;
    if (count == row.size()) return count;
    // A first strip that ends after some whole rows shows RowsPerStrip wrong, even where the strip count agrees with
    // it, since a larger RowsPerStrip can give that count too.
    if (m_nextStrip == 1 && m_decoder) m_stripsBeginTheirRows = false;
    if (m_stripsBeginTheirRows) return CompleteShortStrip(row, count, index);
  }
  if (m_nextStrip == m_strips.size() || m_strips[m_nextStrip].size == 0) return 0;
  m_decoder = m_image->CreateStripDecoder(m_image->OpenExtent(m_strips[m_nextStrip++]));
  m_rowsLeftInStrip = CountStoredRows(m_description.rowsPerStrip) - 1;
  const size_t count = m_decoder ? m_decoder->ReadBlock(row) : 0;
  return count == row.size() || !m_stripsBeginTheirRows ? count : CompleteShortStrip(row, count, index);
}

// A strip before the last that decodes short leaves the rest of its rows zero, so that the strips after it keep their
// rows rather than move up into its place. The last one ends the rows where its data end.
size_t CStripedStream::CompleteShortStrip(std::span<uint8_t> row, size_t count, uint64_t index) {
  if (m_nextStrip == m_strips.size()) return count;
  m_decoder = nullptr;
  std::fill(row.begin() + static_cast<std::ptrdiff_t>(count), row.end(), 0);
  NoteFilledRow(index);
  return row.size();
}

CTiledStream::CTiledStream(CImagePtr image)
    : CSamplesStream(std::move(image)),
      m_tilesAcross(PDF::DivideRoundingUp(m_description.width, std::max(m_description.tileWidth, 1u))),
      m_bandRowSize(m_description.GetStoredRowSize(m_description.width)),
      m_tileRows(CountStoredRows(std::min(m_description.tileLength, m_description.height))) {
  // The padding of tiles beyond the image is never kept, so tiles far wider than the image cost one row of them.
  m_band.resize(ZEB::CheckedAllocationSize(m_bandRowSize, m_tileRows).value_or(0));
  m_tileRow.resize(ZEB::CheckedAllocationSize(m_description.GetStoredRowSize(m_description.tileWidth)).value_or(0));
  if (m_band.empty() || m_tileRow.empty()) return;
  SetRows(m_bandRowSize, CountStoredRows(m_description.height));
}

size_t CTiledStream::ProduceRow(std::span<uint8_t> row, uint64_t index) {
  if (index % m_tileRows == 0) LoadBand(index / m_tileRows * m_tilesAcross);
  std::copy_n(&m_band[index % m_tileRows * m_bandRowSize], row.size(), row.begin());
  if (index % m_tileRows >= m_wholeBandRows) NoteFilledRow(index);
  return row.size();
}

void CTiledStream::LoadBand(size_t firstTile) {
  std::ranges::fill(m_band, 0);
  m_wholeBandRows = m_tileRows;
  for (size_t column = 0; column < m_tilesAcross; ++column) {
    const size_t offset = column * m_tileRow.size();
    if (offset >= m_bandRowSize) break;
    const size_t kept = std::min(m_tileRow.size(), m_bandRowSize - offset);
    const bool exists = firstTile + column < m_description.tiles.size();
    const CExtent tile = exists ? m_description.tiles[firstTile + column] : CExtent{};
    const ZEB::CStreamPtr decoder = tile.size == 0 ? nullptr : m_image->CreateStripDecoder(m_image->OpenExtent(tile));
    size_t y = 0;
    for (; decoder && y < m_tileRows; ++y) {
      const size_t count = decoder->ReadBlock(m_tileRow);
      std::copy_n(m_tileRow.begin(), std::min(count, kept), m_band.begin() + y * m_bandRowSize + offset);
      if (count != m_tileRow.size()) break;
    }
    m_wholeBandRows = std::min(m_wholeBandRows, y);
  }
}

CPlanarStream::CPlanarStream(CImagePtr image)
    : CSamplesStream(std::move(image)), m_planeRowSize(m_description.GetStoredRowSize(m_description.width)) {
  constexpr uint32_t kMaxBitFieldSize = 32;
  const std::span<const CExtent> strips = m_description.strips;
  const size_t planeCount = m_description.samplesPerPixel;
  if (!m_image->IsValid() || strips.empty() || strips.size() % planeCount != 0 || m_planeRowSize == 0) return;
  if (m_description.bitsPerSample % 8 != 0 && m_description.bitsPerSample > kMaxBitFieldSize) return;

  const size_t perPlane = strips.size() / planeCount;
  for (size_t first = 0; first < strips.size(); first += perPlane) {
    m_planes.push_back(ZEB::MakeObject<CStripedStream>(m_image, strips.subspan(first, perPlane)));
  }
  SetRows(m_description.GetPixelRowSize(), m_description.height);
}

bool CPlanarStream::Reset() {
  for (const ZEB::CStreamPtr& plane : m_planes) plane->Reset();
  return CSamplesStream::Reset();
}

size_t CPlanarStream::ProduceRow(std::span<uint8_t> row, uint64_t) {
  m_planeRows.resize(m_planes.size() * m_planeRowSize);
  for (size_t plane = 0; plane < m_planes.size(); ++plane) {
    if (m_planes[plane]->ReadBlock(std::span(m_planeRows).subspan(plane * m_planeRowSize, m_planeRowSize)) == 0) {
      return 0;
    }
  }
  m_description.bitsPerSample % 8 == 0 ? InterleaveBytes(row) : InterleaveBits(row);
  return row.size();
}

void CPlanarStream::InterleaveBytes(std::span<uint8_t> row) const {
  const size_t sampleSize = m_description.bitsPerSample / 8;
  auto next = row.begin();
  for (size_t offset = 0; offset < m_planeRowSize; offset += sampleSize) {
    for (size_t sample = offset; sample < m_planeRows.size(); sample += m_planeRowSize) {
      next = std::copy_n(&m_planeRows[sample], sampleSize, next);
    }
  }
}

void CPlanarStream::InterleaveBits(std::span<uint8_t> row) const {
  const uint32_t depth = m_description.bitsPerSample;
  ZEB::CBitReader planes(m_planeRows);
  ZEB::CBitWriter pixels;
  for (uint64_t x = 0; x < m_description.width; ++x) {
    for (size_t plane = 0; plane < m_planes.size(); ++plane) {
      planes.SeekBit(plane * m_planeRowSize * 8 + x * depth);
      pixels.WriteBits(planes.PeekBits(depth), depth);
    }
  }
  std::ranges::copy(pixels.TakeData(), row.begin());
}

}  // namespace TIFF
