// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "imaging/codec.h"
#include "streams/filters/dct.h"

namespace PDF {

// JPEG files, through the DCT filters. CMYK data are taken to be stored inverted, as is the custom.
class CCodecJPEG final : public CCodec {
 public:
  explicit CCodecJPEG(ZEB::IErrorContext* errorContext) : CCodec(errorContext) {}

  std::string_view GetFormatName() const override { return "JPEG"; }
  bool Probe(const ZEB::CStreamPtr& stream) override { return ContinuesWith(stream, "\xFF\xD8"); }

 private:
  bool OpenReader() override;
  bool LoadPage(int page) override;
  bool ReadRow(int row, std::span<uint8_t> buffer) override;
  ZEB::CStreamPtr GetEncodedData() override;
  bool BeginPage() override;
  bool WriteRow(int row, std::span<const uint8_t> data) override;
  bool EndPage() override { return true; }
  bool CloseFormat() override;

  ZEB::CObjectPtr<ZEB::CDCTDecodeFilter> m_decoder;
  ZEB::CObjectPtr<ZEB::CDCTEncodeFilter> m_encoder;
};

}  // namespace PDF
