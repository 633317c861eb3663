// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "codecs/jbig2/jbig2.h"
#include "imaging/page_buffer_codec.h"

namespace PDF {

// JBIG2 files (ITU-T T.88, annex D), which may have several pages.
class CCodecJBIG2 final : public CPageBufferCodec {
 public:
  explicit CCodecJBIG2(ZEB::IErrorContext* errorContext) : CPageBufferCodec(errorContext) {}
  ~CCodecJBIG2() override { CloseOnDestruction(); }

  std::string_view GetFormatName() const override { return "JBIG2"; }
  bool Probe(const ZEB::CStreamPtr& stream) override { return ContinuesWith(stream, "\x97JB2\r\n\x1A\n"); }

 private:
  bool OpenReader() override;
  bool LoadPage(int page) override;
  bool BeginPage() override;
  bool WriteRow(int row, std::span<const uint8_t> data) override;
  bool EndPage() override;
  bool CloseFormat() override;

  uint32_t GetProperty(JBIG2::TProperty property) const;
  double GetResolution(JBIG2::TProperty property) const;

  JBIG2::TDocumentHandle m_document;  // When writing, the pages finished so far.
  JBIG2::TCompressorHandle m_compressor;
};

}  // namespace PDF
