// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <vector>

#include "imaging/page_buffer_codec.h"

namespace DOC {
class CCMS;
}

namespace PDF {

// Windows bitmaps.
class CCodecBMP final : public CPageBufferCodec {
 public:
  // A DIB is written without the file header.
  enum class TMode { eBMP, eDIB };

  explicit CCodecBMP(ZEB::IErrorContext* errorContext, TMode mode = TMode::eBMP);
  ~CCodecBMP() override;

  std::string_view GetFormatName() const override { return m_mode == TMode::eBMP ? "BMP" : "DIB"; }
  bool Probe(const ZEB::CStreamPtr& stream) override;
  bool IsRadiograph() override { return MatchesRadiographHistogram(); }

 private:
  bool OpenReader() override;
  bool LoadPage(int page) override;
  bool BeginPage() override;
  bool EndPage() override;

  // A row of pixels as the file has them, before padding; empty on failure.
  std::vector<uint8_t> EncodeRow(std::span<const uint8_t> row);
  std::vector<uint8_t> ConvertCMYK(std::span<const uint8_t> row);

  TMode m_mode;
  std::unique_ptr<DOC::CCMS> m_colorManager;
};

}  // namespace PDF
