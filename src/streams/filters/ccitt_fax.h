// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "streams/row_decode_filter.h"

namespace ZEB {

// The entries of a CCITTFaxDecode parameter dictionary (ISO 32000-1, table 11), and two options of TIFF.
struct CCCITTFaxParameters {
  // Below 0: Group 4. 0: Group 3, one-dimensional. Above 0: Group 3, with every k-th row one-dimensional.
  int32_t k = 0;
  int32_t columns = 1728;
  // 0 decodes until the data end. The decoder ignores it when endOfBlock is set.
  int32_t rows = 0;
  int32_t damagedRowsBeforeError = 0;
  bool blackIs1 = false;
  bool encodedByteAlign = false;
  // Each row, or with endOfLine each EOL, ends on a byte boundary.
  bool byteAlignedRows = false;
  bool endOfLine = false;
  bool endOfBlock = true;
  // The bits of each encoded byte run from the least significant.
  bool reversedBitOrder = false;
};

// CCITTFaxDecode: ITU-T T.4 and T.6 to rows of packed pixels. Short and damaged rows are completed with white.
class CCCITTFaxDecodeFilter final : public CRowDecodeFilter {
 public:
  explicit CCCITTFaxDecodeFilter(CStreamPtr source, const CCCITTFaxParameters& parameters = {},
                                 IErrorContext* errorContext = nullptr);
  ~CCCITTFaxDecodeFilter() override;

  // The parameters in effect.
  const CCCITTFaxParameters& GetParameters() const { return m_parameters; }

  bool SkipToEnd() override;
  bool IsValid() const override { return GetRowSize() != 0 && CRowDecodeFilter::IsValid(); }
  int64_t GetLength() const override;
  bool Reset() override;
  size_t GetBlockSize() const override;

 private:
  class CPageDecoder;

  bool DecodeRow(std::span<uint8_t> row) override;

  CCCITTFaxParameters m_parameters;
  std::unique_ptr<CPageDecoder> m_page;
};

// Takes whole rows only.
class CCCITTFaxEncodeFilter final : public CBufferedEncodeFilter {
 public:
  explicit CCCITTFaxEncodeFilter(CStreamPtr target, const CCCITTFaxParameters& parameters = {},
                                 IErrorContext* errorContext = nullptr);
  ~CCCITTFaxEncodeFilter() override;

  bool IsValid() const override { return m_rowSize != 0 && CBufferedEncodeFilter::IsValid(); }
  size_t GetBlockSize() const override;
  size_t Write(std::span<const uint8_t> data) override;

 private:
  class CPageEncoder;

  bool OnFinish() override;

  CCCITTFaxParameters m_parameters;
  size_t m_rowSize;
  std::unique_ptr<CPageEncoder> m_page;
};

}  // namespace ZEB
