// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "imaging/tiff/image.h"
#include "streams/stream.h"

namespace TIFF {

using CImagePtr = ZEB::CObjectPtr<CImage>;

// The base of the streams that produce the rows of an image one by one. A read delivers whole units only, which are
// rows unless the stream says otherwise. Reset is the only way to move.
class CSamplesStream : public ZEB::IByteStream {
 public:
  bool IsValid() const override { return m_rowSize != 0; }
  int64_t GetLength() const override { return static_cast<int64_t>(m_rowCount * m_rowSize); }
  bool IsSeekable() const override { return false; }
  bool Reset() override;
  bool Skip(int64_t count) override { return count == 0; }
  int64_t Tell() const override { return m_position; }
  bool Seek(int64_t position) override { return position == m_position; }
  size_t GetBlockSize() const override;
  size_t OnRead(std::span<uint8_t> buffer) override;
  size_t Write(std::span<const uint8_t>) override { return 0; }

 protected:
  explicit CSamplesStream(CImagePtr image, ZEB::CStreamPtr source = {});

  // Makes the stream valid, if the image is consistent and the size is not 0.
  void SetRows(size_t rowSize, uint64_t rowCount, size_t unitSize = 0);
  size_t GetRowSize() const { return m_rowSize; }
  // The number of rows that so many rows of pixels are stored in.
  uint64_t CountStoredRows(uint32_t rows) const;
  // Notes the rows of pixels that the stored row of this index holds as filled where the data lack them.
  void NoteFilledRow(uint64_t index) const;
  // Returns how much of the row it has filled; less than all of it ends the stream.
  virtual size_t ProduceRow(std::span<uint8_t> row, uint64_t index) = 0;

  const CImagePtr m_image;
  const CDescription& m_description;
  const ZEB::CStreamPtr m_source;
  int64_t m_position = 0;

 private:
  size_t m_rowSize = 0;
  size_t m_unitSize = 0;
  uint64_t m_rowCount = 0;
  uint64_t m_nextRow = 0;
  std::vector<uint8_t> m_row;
  std::span<const uint8_t> m_undelivered;  // Of m_row.
};

}  // namespace TIFF
