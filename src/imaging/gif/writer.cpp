// SPDX-License-Identifier: Apache-2.0
#include "imaging/gif/writer.h"

#include <algorithm>
#include <utility>

#include "imaging/gif/lzw.h"

namespace GIF {
namespace {

// Assembles each block in m_block and passes it to the stream with one WriteAll.
// WriteScreenDescriptor has to precede the images, because WriteImage checks the pixel count
// against the size stored there, and because SetColorTable switches from the file's table to an
// image's own once it has run. WriteGraphicControl leaves its transparent index in
// m_transparentIndex, where it decides the cropping of later images. Extensions and image data
// share AddSubBlocks and EndSubBlocks for their framing.
constexpr size_t kMaxSubBlockSize = 255;
constexpr unsigned kSmallestCodeSize = 2;

// The size is stored as bits - 1, so 8 bits give 7, from which ReadColorTable gets back 2^(7+1) =
// 256 entries.
uint8_t DescribeTable(std::span<const uint8_t> table, unsigned bits) {
  return static_cast<uint8_t>((table.empty() ? 0 : kHasColorTable) | (bits - 1));
}

}  // namespace

CWriter::CWriter(ZEB::CStreamPtr output, TErrorCallback onError)
    : m_output(std::move(output)), m_onError(std::move(onError)) {}

void CWriter::SetColorTable(unsigned bits, std::span<const uint8_t> colors) {
  m_imageBits = std::clamp(bits, 1u, kMaxColorBits);
  std::vector<uint8_t> table(colors.begin(), colors.end());
  table.resize(kColorSize << m_imageBits);
  if (!m_hasWrittenScreen) {
    m_globalBits = m_imageBits;
    m_globalTable = std::move(table);
  } else if (ZEB::AsText(m_globalTable).starts_with(ZEB::AsText(table))) {
    // The file's table begins with the same colors, so the indexes mean the same there and the
    // image needs no table of its own.
    m_localTable.clear();
  } else {
    m_localTable = std::move(table);
  }
}

TStatus CWriter::WriteScreenDescriptor(uint16_t width, uint16_t height, TVersion version) {
  m_width = width;
  m_height = height;
  m_hasWrittenScreen = true;
  m_block.WriteText(version == TVersion::e89a ? kSignature89 : kSignature87);
  m_block.WriteUInt16(width);
  m_block.WriteUInt16(height);
  m_block.WriteUInt8(DescribeTable(m_globalTable, m_globalBits) | (kMaxColorBits - 1) << kColorResolutionShift);
  m_block.WriteZeros(2);  // Background index and pixel aspect ratio.
  m_block.WriteBytes(m_globalTable);
  return Flush();
}

TStatus CWriter::WriteGraphicControl(const CGraphicControl& control) {
  m_transparentIndex = control.transparentIndex;
  ZEB::CByteWriter fields(ZEB::TByteOrder::LittleEndian);
  fields.WriteUInt8(control.disposal << kDisposalShift | (m_transparentIndex ? kHasTransparency : 0));
  fields.WriteUInt16(control.delay);
  fields.WriteUInt8(m_transparentIndex.value_or(0));
  BeginExtension(TExtension::eGraphicControl);
  AddSubBlocks(fields.GetData());
  return EndSubBlocks();
}

TStatus CWriter::WriteComment(std::string_view text) {
  BeginExtension(TExtension::eComment);
  AddSubBlocks(ZEB::AsBytes(text.substr(0, kMaxTextSize)));
  return EndSubBlocks();
}

TStatus CWriter::WriteLoopCount(uint16_t count) {
  const uint8_t fields[] = {kLoopCountBlock, static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)};
  BeginExtension(TExtension::eApplication);
  AddSubBlocks(ZEB::AsBytes(kLoopApplication));
  // A sub-block of its own, since ReadExtension expects the identifier alone in the first one. The
  // count goes low byte first, 1000 as E8 03.
  AddSubBlocks(fields);
  return EndSubBlocks();
}

TStatus CWriter::WriteImage(std::span<const uint8_t> screen, TRowOrder order) {
  // Checked before anything is put in m_block, so a rejected image leaves no partial block.
  // ranges::max needs a non-empty range, hence the order. With 2 bits, index 5 fails, since 5 >> 2
  // is 1.
  if (screen.empty() || screen.size() != m_width * m_height || std::ranges::max(screen) >> m_imageBits != 0) {
    return Fail(TStatus::eEncodingError);
  }
  const CArea area =
      m_transparentIndex && m_localTable.empty() ? FindVisibleArea(screen) : CArea{0, 0, m_width, m_height};
  m_block.WriteUInt8(static_cast<uint8_t>(TBlock::eImage));
  for (const size_t value : {area.left, area.top, area.width, area.height}) m_block.WriteUInt(value, 2);
  m_block.WriteUInt8(DescribeTable(m_localTable, m_imageBits) | (order == TRowOrder::eInterlaced ? kInterlaced : 0));
  // Leaves the member empty, so the table serves this image only; DescribeTable has to look at it
  // before.
  m_block.WriteBytes(std::exchange(m_localTable, {}));

  std::vector<uint8_t> pixels;
  for (const size_t y : ListRows(area.height, order)) {
    const std::span<const uint8_t> row = screen.subspan((area.top + y) * m_width + area.left, area.width);
    pixels.insert(pixels.end(), row.begin(), row.end());
  }
  // GIF has no code size below 2, so 1-bit pixels are coded with 2 while their table keeps two
  // entries.
  const unsigned minCodeSize = std::max(m_imageBits, kSmallestCodeSize);
  m_block.WriteUInt8(static_cast<uint8_t>(minCodeSize));
  AddSubBlocks(EncodeLZW(pixels, minCodeSize));
  return EndSubBlocks();
}

TStatus CWriter::WriteTrailer() {
  m_block.WriteUInt8(static_cast<uint8_t>(TBlock::eTrailer));
  return Flush();
}

CArea CWriter::FindVisibleArea(std::span<const uint8_t> screen) const {
  size_t left = m_width, top = m_height, right = 0, bottom = 0;
  for (size_t y = 0; y < m_height; ++y) {
    for (size_t x = 0; x < m_width; ++x) {
      if (screen[y * m_width + x] == m_transparentIndex) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x + 1);
      bottom = y + 1;
    }
  }
  // `right` and `bottom` lie one past the last visible pixel: pixels at (2, 1) and (4, 3) give
  // left 2, top 1 and a size of 3 by 3. A wholly transparent screen yields one transparent pixel,
  // as EncodeLZW needs at least one.
  return bottom == 0 ? CArea{0, 0, 1, 1} : CArea{left, top, right - left, bottom - top};
}

void CWriter::BeginExtension(TExtension label) {
  m_block.WriteUInt8(static_cast<uint8_t>(TBlock::eExtension));
  m_block.WriteUInt8(static_cast<uint8_t>(label));
}

void CWriter::AddSubBlocks(std::span<const uint8_t> data) {
  // A length takes one byte, and 0 ends the sequence: 600 bytes become 255, 255 and 90. Empty data
  // add nothing, and the closing zero is left to EndSubBlocks.
  while (const size_t size = std::min(data.size(), kMaxSubBlockSize)) {
    m_block.WriteUInt8(static_cast<uint8_t>(size));
    m_block.WriteBytes(data.first(size));
    data = data.subspan(size);
  }
}

TStatus CWriter::EndSubBlocks() {
  m_block.WriteUInt8(0);
  return Flush();
}

TStatus CWriter::Flush() {
  return m_output->WriteAll(m_block.TakeData()) ? TStatus::eSuccess : Fail(TStatus::eWriteError);
}

TStatus CWriter::Fail(TStatus status) const {
  m_onError(status);
  return status;
}

}  // namespace GIF
