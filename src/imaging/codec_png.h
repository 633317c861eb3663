// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "imaging/page_buffer_codec.h"

namespace PDF {

// PNG files, through libpng, whose errors and warnings go to the error context. Only plain gray keeps 16 bits.
class CCodecPNG final : public CPageBufferCodec {
 public:
  explicit CCodecPNG(ZEB::IErrorContext* errorContext);
  ~CCodecPNG() override;

  std::string_view GetFormatName() const override { return "PNG"; }
  bool Probe(const ZEB::CStreamPtr& stream) override;
  bool IsRadiograph() override { return MatchesRadiographHistogram(); }

 private:
  class CSession;

  bool OpenReader() override;
  bool LoadPage(int page) override;
  bool OpenWriter() override;
  bool BeginPage() override;
  bool WriteRow(int row, std::span<const uint8_t> data) override;
  bool EndPage() override;
  bool CloseFormat() override;

  bool Describe();

  std::unique_ptr<CSession> m_session;
};

}  // namespace PDF
