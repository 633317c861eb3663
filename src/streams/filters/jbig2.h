// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "codecs/jbig2/jbig2.h"
#include "streams/row_decode_filter.h"

namespace ZEB {

// What the encoder is to write, and what the decoder found.
struct CJBIG2Parameters {
  CStreamPtr globals;  // The segments of JBIG2Globals, for the decoder.
  uint32_t width = 0;
  uint32_t height = 0;
  // Dots per inch.
  double xResolution = 300;
  double yResolution = 300;
};

// JBIG2Decode: embedded JBIG2 data to packed rows in which 0 is black. The size is read at once.
class CJBIG2DecodeFilter final : public CRowDecodeFilter {
 public:
  explicit CJBIG2DecodeFilter(CStreamPtr source, const CJBIG2Parameters& parameters = {},
                              IErrorContext* errorContext = nullptr);

  const CJBIG2Parameters& GetParameters() const { return m_parameters; }

  bool IsValid() const override { return m_document != nullptr; }
  bool Reset() override;
  size_t GetBlockSize() const override { return GetRowBlockSize(GetRowSize(), m_parameters.height); }

 private:
  bool DecodeRow(std::span<uint8_t> row) override;

  CJBIG2Parameters m_parameters;
  JBIG2::TDocumentHandle m_document;
  uint32_t m_nextRow = 0;
};

// Takes whole rows only, and writes when it is finished.
class CJBIG2EncodeFilter final : public CBufferedEncodeFilter {
 public:
  CJBIG2EncodeFilter(CStreamPtr target, const CJBIG2Parameters& parameters, IErrorContext* errorContext = nullptr);
  ~CJBIG2EncodeFilter() override { Finish(); }

  size_t GetBlockSize() const override { return GetRowBlockSize(m_row.size()); }
  size_t Write(std::span<const uint8_t> data) override;

 private:
  bool OnFinish() override;

  JBIG2::TCompressorHandle m_compressor;
  std::vector<uint8_t> m_row;
};

}  // namespace ZEB
