// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "imaging/page_buffer_codec.h"

namespace PDF {

// Portable bitmaps, gray maps and pixel maps. The plain and the raw forms are read, the raw ones written.
class CCodecPBM final : public CPageBufferCodec {
 public:
  explicit CCodecPBM(ZEB::IErrorContext* errorContext) : CPageBufferCodec(errorContext) {}

  std::string_view GetFormatName() const override { return "PBM"; }
  bool Probe(const ZEB::CStreamPtr& stream) override;

 private:
  bool OpenReader() override;
  bool LoadPage(int page) override;
  bool BeginPage() override { return m_pageCount == 0 && AllocatePage(); }
  bool EndPage() override;
  void FillAbsent(std::span<uint8_t> row, size_t held) const override;

  // Between the format's 1 for black and the codec's 0; the padding of the rows stays 0.
  void InvertBitmap();
  void ClearPadding(std::span<uint8_t> row) const;

  bool m_isBitmap = false;
  // Whether the missing end of a row that has begun is white, as in raw rasters read sample by sample.
  bool m_isRowEndWhite = false;
};

}  // namespace PDF
