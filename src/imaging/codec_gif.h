// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <vector>

#include "imaging/gif/reader.h"
#include "imaging/gif/writer.h"
#include "imaging/page_buffer_codec.h"

namespace PDF {

// GIF files. The one page is the screen with the first image on it, which is drawn row by row as it is read.
class CCodecGIF final : public CPageBufferCodec {
 public:
  explicit CCodecGIF(ZEB::IErrorContext* errorContext) : CPageBufferCodec(errorContext) {}
  ~CCodecGIF() override { CloseOnDestruction(); }

  std::string_view GetFormatName() const override { return "GIF"; }
  bool Probe(const ZEB::CStreamPtr& stream) override;

 private:
  bool OpenReader() override;
  bool LoadPage(int page) override;
  bool ReadRow(int row, std::span<uint8_t> buffer) override;
  bool BeginPage() override;
  bool EndPage() override;
  bool CloseFormat() override;

  std::vector<uint8_t> m_file;
  std::optional<GIF::CReader> m_reader;  // Stands behind the screen descriptor.
  std::optional<GIF::CWriter> m_writer;
  GIF::CDecodedImage m_image;
  uint8_t m_screenFill = 0;
  std::vector<size_t> m_rowInData;  // For each row of the image, where the data hold it.
};

}  // namespace PDF
