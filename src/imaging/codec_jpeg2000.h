#pragma once

#include "codecs/jpeg2000/jpeg2000.h"
#include "imaging/page_buffer_codec.h"

namespace PDF {

// JPEG 2000 files and bare code streams. Samples of any depth are read as 8 bits.
class CCodecJPEG2000 final : public CPageBufferCodec {
 public:
  explicit CCodecJPEG2000(ZEB::IErrorContext* errorContext, JPX::TFileFormat writtenFormat = JPX::eFile)
      : CPageBufferCodec(errorContext), m_writtenFormat(writtenFormat) {}

  std::string_view GetFormatName() const override { return "JPEG2000"; }
  bool Probe(const ZEB::CStreamPtr& stream) override;

 private:
  bool OpenReader() override;
  bool LoadPage(int page) override;
  ZEB::CStreamPtr GetEncodedData() override;
  bool BeginPage() override;
  bool EndPage() override;

  bool Describe(const JPX::CDecompressor& decompressor);
  bool Decode(JPX::CDecompressor& decompressor);
  bool ConfigureCompressor();

  JPX::TFileFormat m_writtenFormat;
  JPX::TCompressorHandle m_compressor;
};

}  // namespace PDF
