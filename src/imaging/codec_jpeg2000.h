// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "codecs/jpeg2000/jpeg2000.h"
#include "imaging/page_buffer_codec.h"

namespace PDF {

// JPEG 2000 files and bare code streams. Samples of any depth are read as 8 bits. A page is decoded when it is
// selected, and its rows are read from the decoded tiles, so that a header which claims more than the file holds
// takes no memory for it.
class CCodecJPEG2000 final : public CPageBufferCodec {
 public:
  explicit CCodecJPEG2000(ZEB::IErrorContext* errorContext, JPX::TFileFormat writtenFormat = JPX::eFile)
      : CPageBufferCodec(errorContext), m_writtenFormat(writtenFormat) {}

  std::string_view GetFormatName() const override { return "JPEG2000"; }
  bool Probe(const ZEB::CStreamPtr& stream) override;

 private:
  bool OpenReader() override;
  bool LoadPage(int page) override;
  bool ReadRow(int row, std::span<uint8_t> buffer) override;
  ZEB::CStreamPtr GetEncodedData() override;
  bool BeginPage() override;
  bool EndPage() override;
  bool CloseFormat() override;

  bool Describe(const JPX::CDecompressor& decompressor);
  bool ConfigureCompressor();

  JPX::TFileFormat m_writtenFormat;
  JPX::TDecompressorHandle m_decompressor;
  bool m_isYCbCr = false;
  JPX::TCompressorHandle m_compressor;
};

}  // namespace PDF
