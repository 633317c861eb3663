#include "imaging/codec_gif.h"

#include <array>
#include <utility>

#include "imaging/sample_rows.h"

namespace PDF {
namespace {

constexpr GIF::TStatus kSuccess = GIF::TStatus::eSuccess;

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
  GIF::CReader reader = *m_reader;
  GIF::TBlock block;
  while ((block = reader.NextBlock()) == GIF::TBlock::eExtension) reader.ReadExtension();
  if (block != GIF::TBlock::eImage) return false;
  reader.ReadImage();  // A damaged image still counts.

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
  m_page = reader.TakeScreen();
  return !m_page.empty() && SetRowLayout();
}

bool CCodecGIF::BeginPage() {
  const CImageDescription& page = m_description;
  if (m_pageCount > 0 || page.components != 1 || page.bitsPerComponent != 8) return false;
  if (!std::in_range<uint16_t>(page.width) || !std::in_range<uint16_t>(page.height) || !AllocatePage()) return false;
  GIF::CWriter& writer = m_writer.emplace(m_output);
  writer.SetColorTable(GIF::kMaxColorBits, page.colorType == TColorType::eGray ? MakeGrayRamp() : page.palette);
  return writer.WriteScreenDescriptor(page.width, page.height, GIF::CWriter::TVersion::e89a) == kSuccess &&
         writer.WriteGraphicControl({.transparentIndex = page.colorKey}) == kSuccess;
}

bool CCodecGIF::EndPage() { return m_writer->WriteImage(m_page) == kSuccess; }

bool CCodecGIF::CloseFormat() {
  const bool complete =
      !m_writer || (m_writer->WriteComment("Written by Quarnel") == kSuccess && m_writer->WriteTrailer() == kSuccess);
  m_writer.reset();
  m_reader.reset();
  m_file = std::vector<uint8_t>();
  return CPageBufferCodec::CloseFormat() && complete;
}

}  // namespace PDF
