// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <span>
#include <vector>

#include "imaging/tiff/samples_stream.h"

// The streams that join strips, tiles and planes into the rows of a whole image.
namespace TIFF {

// The rows of the image, or of one plane, from its strips. An empty strip ends them; where the strips are as many as
// RowsPerStrip asks and the first holds all its rows, the rows that any but the last fails to decode are zero.
class CStripedStream final : public CSamplesStream {
 public:
  CStripedStream(CImagePtr image, std::span<const CExtent> strips);

 private:
  size_t ProduceRow(std::span<uint8_t> row, uint64_t index) override;
  bool HasStripPerRowsPerStrip() const;
  size_t CompleteShortStrip(std::span<uint8_t> row, size_t count, uint64_t index);

  std::span<const CExtent> m_strips;
  size_t m_nextStrip = 0;
  ZEB::CStreamPtr m_decoder;
  uint64_t m_rowsLeftInStrip = 0;
  bool m_stripsBeginTheirRows = false;  // Each strip begins at its multiple of RowsPerStrip.
};

// The rows of the image from its tiles, without their padding. What a tile leaves out is zero, and the rows it leaves
// out are noted as filled.
class CTiledStream final : public CSamplesStream {
 public:
  explicit CTiledStream(CImagePtr image);

 private:
  size_t ProduceRow(std::span<uint8_t> row, uint64_t index) override;
  void LoadBand(size_t firstTile);

  size_t m_tilesAcross;
  size_t m_bandRowSize;
  size_t m_tileRows;
  size_t m_wholeBandRows = 0;      // The rows of the band that every tile filled.
  std::vector<uint8_t> m_band;     // The image's part of one row of tiles.
  std::vector<uint8_t> m_tileRow;  // One row of one tile, as it decodes.
};

// Rows of whole pixels from the strips of the planes; invalid if the planes cannot have equally many.
class CPlanarStream final : public CSamplesStream {
 public:
  explicit CPlanarStream(CImagePtr image);

  bool Reset() override;

 private:
  size_t ProduceRow(std::span<uint8_t> row, uint64_t index) override;
  void InterleaveBytes(std::span<uint8_t> row) const;
  void InterleaveBits(std::span<uint8_t> row) const;

  std::vector<ZEB::CStreamPtr> m_planes;
  size_t m_planeRowSize;
  std::vector<uint8_t> m_planeRows;
};

}  // namespace TIFF
