// SPDX-License-Identifier: Apache-2.0
#include "imaging/codec_gif.h"

#include <array>
#include <utility>

#include "imaging/sample_rows.h"

namespace PDF {
namespace {

// Reads the first image of a GIF file as a page the size of the screen, and writes one 8-bit page.
// OpenReader keeps the whole file and a reader behind the screen descriptor; LoadPage decodes the
// image, and ReadRow then composes each row from it. Writing buffers the page until EndPage, and
// CloseFormat ends the file and drops the state of both directions.
constexpr GIF::TStatus kSuccess = GIF::TStatus::eSuccess;

// Equal components for every level, 0, 0, 0 then 1, 1, 1 and so on, so that an index is its own
// gray level.
std::vector<uint8_t> MakeGrayRamp() {
  std::vector<uint8_t> colors;
  for (int level = 0; level <= kMaxSample; ++level) colors.insert(colors.end(), GIF::kColorSize, level);
  return colors;
}

}  // namespace

bool CCodecGIF::Probe(const ZEB::CStreamPtr& stream) {
  std::array<uint8_t, GIF::CReader::kHeaderSize> start{};
  return stream->ReadBlock(start) == start.size() && GIF::CReader::CheckSignature(start) == kSuccess;
}

bool CCodecGIF::OpenReader() {
  m_pageCount = 1;
  return m_input->ReadToEnd(m_file) && m_reader.emplace(m_file).ReadScreenDescriptor() == kSuccess;
}

bool CCodecGIF::LoadPage(int) {
  // Works on a copy, so that m_reader stays behind the screen descriptor and the page can be
  // loaded again.
  GIF::CReader reader = *m_reader;
  GIF::TBlock block;
  while ((block = reader.NextBlock()) == GIF::TBlock::eExtension) reader.ReadExtension();
  if (block != GIF::TBlock::eImage) return false;
  // A damaged image still counts. The page is drawn as its rows are read, so that only the image takes memory.
  m_image = {};
  reader.DecodeImage(m_image);
  if (!m_image.isPlaced) return false;
  m_screenFill = reader.GetScreenFill();
  m_rowInData.assign(m_image.area.height, 0);
  const std::vector<size_t> rows = GIF::ListRows(m_image.area.height, m_image.order);
  // Inverts the list, which gives the image row for each row of data. In an interlaced image of 8
  // rows the data hold 0, 4, 2, 6, 1, 3, 5, 7, so row 1 is found at position 4.
  for (size_t i = 0; i < rows.size(); ++i) m_rowInData[rows[i]] = i;

  m_description = {
      .width = static_cast<int>(reader.GetScreenWidth()),
      .height = static_cast<int>(reader.GetScreenHeight()),
      .bitsPerComponent = 8,
      .components = 1,
      .colorType = TColorType::eIndexed,
      .palette = reader.GetColorTable().empty() ? MakeGrayRamp() : reader.GetColorTable(),
      .resolutionX = kDefaultResolution,
      .resolutionY = kDefaultResolution,
      .colorKey = reader.GetGraphicControl().transparentIndex,
  };
  return SetRowLayout();
}

// The screen where no image lies, and the image where the data reach. Its transparent pixels are the fill already.
// A row of the image that its data do not reach whole is one that could not be read.
bool CCodecGIF::ReadRow(int row, std::span<uint8_t> buffer) {
  std::ranges::fill(buffer, m_screenFill);
  const GIF::CArea& area = m_image.area;
  const auto y = static_cast<size_t>(row);
  if (y < area.top || y - area.top >= area.height) return true;
  const size_t start = m_rowInData[y - area.top] * area.width;
  // With 250 pixels decoded at a width of 100, the third row starts at 200 and holds 50. They are
  // copied, but the row is reported as failed.
  const size_t held = start < m_image.pixels.size() ? std::min(area.width, m_image.pixels.size() - start) : 0;
  if (held > 0) std::copy_n(&m_image.pixels[start], held, &buffer[area.left]);
  return held == area.width;
}

bool CCodecGIF::BeginPage() {
  const CImageDescription& page = m_description;
  if (m_pageCount > 0 || page.components != 1 || page.bitsPerComponent != 8) return false;
  // The screen descriptor stores both sizes in 16 bits.
  if (!std::in_range<uint16_t>(page.width) || !std::in_range<uint16_t>(page.height) || !AllocatePage()) return false;
  GIF::CWriter& writer = m_writer.emplace(m_output);
  writer.SetColorTable(GIF::kMaxColorBits, page.colorType == TColorType::eGray ? MakeGrayRamp() : page.palette);
  return writer.WriteScreenDescriptor(page.width, page.height, GIF::CWriter::TVersion::e89a) == kSuccess &&
         writer.WriteGraphicControl({.transparentIndex = page.colorKey}) == kSuccess;
}

bool CCodecGIF::EndPage() { return m_writer->WriteImage(m_page) == kSuccess; }

bool CCodecGIF::CloseFormat() {
  // No writer means that no page was begun, which is no failure. The members below are released
  // whatever the outcome.
  const bool complete =
      !m_writer || (m_writer->WriteComment("Written by Quarnel") == kSuccess && m_writer->WriteTrailer() == kSuccess);
  m_writer.reset();
  m_reader.reset();
  m_file = std::vector<uint8_t>();
  m_image = {};
  m_rowInData = std::vector<size_t>();
  return CPageBufferCodec::CloseFormat() && complete;
}

}  // namespace PDF
