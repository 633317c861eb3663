// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/byte_writer.h"
#include "imaging/gif/format.h"
#include "streams/stream.h"

namespace GIF {

// Writes a GIF file block by block: the screen descriptor, extensions and images, the trailer.
class CWriter {
 public:
  enum class TVersion { e87a, e89a };

  explicit CWriter(ZEB::CStreamPtr output, TErrorCallback onError = PrintError);

  // Red, green and blue of up to 2^bits entries; the rest is black. Before the screen descriptor is written this is the
  // file's table, afterwards that of the next image.
  void SetColorTable(unsigned bits, std::span<const uint8_t> colors);

  TStatus WriteScreenDescriptor(uint16_t width, uint16_t height, TVersion version);
  TStatus WriteGraphicControl(const CGraphicControl& control);
  TStatus WriteComment(std::string_view text);
  TStatus WriteLoopCount(uint16_t count);
  // `screen` has an index for each pixel, rows from the top. A transparent border is left out.
  TStatus WriteImage(std::span<const uint8_t> screen, TRowOrder order = TRowOrder::eSequential);
  TStatus WriteTrailer();

 private:
  void BeginExtension(TExtension label);
  void AddSubBlocks(std::span<const uint8_t> data);
  TStatus EndSubBlocks();
  TStatus Flush();
  TStatus Fail(TStatus status) const;
  CArea FindVisibleArea(std::span<const uint8_t> screen) const;

  ZEB::CStreamPtr m_output;
  TErrorCallback m_onError;
  ZEB::CByteWriter m_block{ZEB::TByteOrder::LittleEndian};
  size_t m_width = 0;
  size_t m_height = 0;
  bool m_hasWrittenScreen = false;
  unsigned m_globalBits = kMaxColorBits;
  unsigned m_imageBits = kMaxColorBits;
  std::vector<uint8_t> m_globalTable;
  std::vector<uint8_t> m_localTable;
  std::optional<uint8_t> m_transparentIndex;
};

}  // namespace GIF
