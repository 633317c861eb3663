// SPDX-License-Identifier: Apache-2.0
#include "imaging/gif/reader.h"

#include <zlib.h>

#include <algorithm>
#include <utility>

#include "base/error.h"
#include "imaging/gif/lzw.h"

namespace GIF {
namespace {

// Decodes the blocks of a GIF and composes its images on one screen of palette indexes.
// ReadScreenDescriptor has to come first, since it sets the screen size and whether image data are
// zlib or LZW coded; NextBlock then consumes the byte that introduces a block and leaves the body
// to ReadExtension or ReadImage. A graphic control stays in m_control for the images after it.
// ReadImage decodes into a CDecodedImage, fits the screen to it and then draws, so a partly
// decoded image still shows.
constexpr std::string_view kDeflatedSignature = "JIF99a";
constexpr size_t kGraphicControlSize = 4;
constexpr size_t kTextGridSize = 12;
constexpr size_t kLoopBlockSize = 3;
// Deflate codes at most 258 bytes in 2 bits, so a few bytes of data cannot claim a buffer the size of a huge image.
constexpr size_t kMaxInflationRatio = 1032;

// zlib fails when the data inflate to more than `limit`, and a failure returned from here leaves
// `pixels` empty, whereas DecodeLZW keeps the pixels before a fault. Success with fewer bytes
// shortens `pixels` to what came out. Ten bytes of data cap the buffer at 10320, however large the
// image.
TStatus Inflate(std::span<const uint8_t> data, size_t limit, std::vector<uint8_t>& pixels) {
  limit = std::min(limit, data.size() * kMaxInflationRatio);
  pixels.resize(limit);
  uLongf size = limit;
  const int result = uncompress(pixels.data(), &size, data.data(), data.size());
  // Memory that zlib was refused is no damage of the data.
  if (result == Z_MEM_ERROR) ZEB::GetOutOfMemoryError().Throw();
  const bool inflated = result == Z_OK;
  pixels.resize(inflated ? std::min<size_t>(size, limit) : 0);
  return inflated ? TStatus::eSuccess : TStatus::eDecodingError;
}

}  // namespace

TStatus CReader::CheckSignature(std::span<const uint8_t> start) {
  if (start.size() < kHeaderSize) return TStatus::eReadError;
  for (const std::string_view signature : {kSignature87, kSignature89, kDeflatedSignature}) {
    if (ZEB::AsText(start).starts_with(signature)) return TStatus::eSuccess;
  }
  return TStatus::eInvalidHeader;
}

CReader::CReader(std::span<const uint8_t> file, TErrorCallback onError)
    : m_input(file, ZEB::TByteOrder::LittleEndian), m_onError(std::move(onError)) {}

TStatus CReader::Report(TStatus status) const {
  if (status != TStatus::eSuccess) m_onError(status);
  return status;
}

TStatus CReader::ReadScreenDescriptor() {
  if (const TStatus status = CheckSignature(m_input.GetRest()); status != TStatus::eSuccess) return Report(status);
  m_isDeflated = m_input.ReadText(kDeflatedSignature.size()) == kDeflatedSignature;
  m_width = m_input.ReadUInt16();
  m_height = m_input.ReadUInt16();
  const uint8_t packed = m_input.ReadUInt8();
  m_background = m_input.ReadUInt8();
  m_input.ReadUInt8();  // Pixel aspect ratio.
  m_globalTable = ReadColorTable(packed);
  return ReportReading();
}

// An empty result means that there is no table, which GetColorTable tests for. The low three bits
// hold the size: 2 gives 2^(2+1) = 8 entries.
std::vector<uint8_t> CReader::ReadColorTable(uint8_t packed) {
  if (!(packed & kHasColorTable)) return {};
  const std::span<const uint8_t> table = m_input.ReadBytes(kColorSize << ((packed & kThreeBits) + 1));
  return {table.begin(), table.end()};
}

TBlock CReader::NextBlock() {
  const auto block = static_cast<TBlock>(m_input.ReadUInt8());
  if (block == TBlock::eExtension || block == TBlock::eImage) return block;
  // A zero byte ends the file without a report; other unknown bytes are reported first.
  if (block != TBlock::eTrailer && block != TBlock{0}) Report(TStatus::eInvalidTag);
  return TBlock::eTrailer;
}

// Their data, joined, including what there is of one that is cut short.
std::vector<uint8_t> CReader::ReadSubBlocks() {
  std::vector<uint8_t> data;
  while (const size_t size = m_input.ReadUInt8()) {
    const std::span<const uint8_t> block = m_input.GetRest().first(std::min(size, m_input.GetRemaining()));
    data.insert(data.end(), block.begin(), block.end());
    m_input.Skip(size);
  }
  return data;
}

TStatus CReader::ReadExtension() {
  const auto label = static_cast<TExtension>(m_input.ReadUInt8());
  // Joining the sub-blocks loses their borders, so the size of the first one is peeked before. The
  // max keeps a negative Peek from turning into a huge size_t.
  const size_t firstSize = std::max(m_input.Peek(), 0);
  const std::vector<uint8_t> data = ReadSubBlocks();
  if (m_input.HasFailed()) return ReportReading();

  const std::string_view text = ZEB::AsText(data);
  if (label == TExtension::eGraphicControl && firstSize >= kGraphicControlSize) {
    ReadGraphicControl(data);
  } else if (label == TExtension::eComment) {
    m_text = text.substr(0, kMaxTextSize);
  } else if (label == TExtension::ePlainText && firstSize > kTextGridSize) {
    m_text = text.substr(kTextGridSize, kMaxTextSize);
  } else if (label == TExtension::eApplication && text.substr(0, firstSize) == kLoopApplication) {
    ZEB::CByteReader loop = ZEB::CByteReader(data, ZEB::TByteOrder::LittleEndian).Slice(firstSize);
    if (loop.GetSize() >= kLoopBlockSize && loop.ReadUInt8() == kLoopCountBlock) m_loopCount = loop.ReadUInt16();
  }
  return TStatus::eSuccess;
}

void CReader::ReadGraphicControl(std::span<const uint8_t> data) {
  ZEB::CByteReader fields(data, ZEB::TByteOrder::LittleEndian);
  const uint8_t packed = fields.ReadUInt8();
  // Disposal of an image takes effect when the next one comes, so the old value is saved before
  // m_control is replaced; FitScreen acts on it. Replacing the whole struct also drops an earlier
  // transparent index.
  m_previousDisposal = m_control.disposal;
  m_control = {static_cast<uint8_t>(packed >> kDisposalShift & kThreeBits), fields.ReadUInt16()};
  if (packed & kHasTransparency) m_control.transparentIndex = fields.ReadUInt8();
}

TStatus CReader::ReadImage() {
  const size_t previousWidth = m_width;
  CDecodedImage image;
  const TStatus status = DecodeImage(image);
  if (!image.isPlaced) return status;
  FitScreen(previousWidth);
  Draw(image);
  return status;
}

TStatus CReader::DecodeImage(CDecodedImage& image) {
  // Braces guarantee evaluation from left to right, so left, top, width and height are read in
  // file order.
  image.area = {m_input.ReadUInt16(), m_input.ReadUInt16(), m_input.ReadUInt16(), m_input.ReadUInt16()};
  const uint8_t packed = m_input.ReadUInt8();
  m_localTable = ReadColorTable(packed);
  if (m_input.HasFailed()) return ReportReading();
  if (!GrowScreen(image.area)) return Report(TStatus::eOutOfMemory);
  image.isPlaced = true;
  image.order = (packed & kInterlaced) && !m_isDeflated ? TRowOrder::eInterlaced : TRowOrder::eSequential;

  const uint8_t minCodeSize = m_input.ReadUInt8();
  const std::vector<uint8_t> data = ReadSubBlocks();
  const size_t size = image.area.width * image.area.height;
  return Report(m_isDeflated ? Inflate(data, size, image.pixels) : DecodeLZW(data, minCodeSize, size, image.pixels));
}

// An image beyond the edge is reported but accepted: on a screen 100 wide, one at left 90 with
// width 20 makes it 110. Both members change only after the size check, so a refused image leaves
// the screen as it was.
bool CReader::GrowScreen(const CArea& area) {
  const size_t width = std::max(m_width, area.left + area.width);
  const size_t height = std::max(m_height, area.top + area.height);
  if (width != m_width) Report(TStatus::eInvalidDescriptor);
  if (height != m_height) Report(TStatus::eInvalidDescriptor);
  if (!ZEB::CheckedAllocationSize(width, height)) return false;
  m_width = width;
  m_height = height;
  return true;
}

// Gives the screen its size, keeping what is drawn on it.
void CReader::FitScreen(size_t previousWidth) {
  if (m_previousDisposal == kRestoreBackground) m_screen.clear();
  // From image to image, width and height only grow, so an equal pixel count means an unchanged
  // layout.
  if (m_screen.size() == m_width * m_height) return;
  std::vector<uint8_t> screen(m_width * m_height, GetScreenFill());
  // Rows move when the width changes: from 4 to 6 pixels, row 1 goes from offset 4 to 6. m_screen
  // must still have rows of `previousWidth`, which is why ReadImage saves the width before
  // DecodeImage changes it. An empty screen skips the loop.
  for (size_t y = 0; y * previousWidth < m_screen.size(); ++y) {
    std::copy_n(&m_screen[y * previousWidth], previousWidth, &screen[y * m_width]);
  }
  m_screen = std::move(screen);
}

void CReader::Draw(const CDecodedImage& image) {
  const CArea& area = image.area;
  std::span<const uint8_t> pixels = image.pixels;
  for (const size_t y : ListRows(area.height, image.order)) {
    // The pixels may run out early; the rows after that get a count of 0.
    const size_t count = std::min(area.width, pixels.size());
    const size_t start = (area.top + y) * m_width + area.left;
    for (size_t x = 0; x < count; ++x) {
      // An empty optional equals no value, so without a transparent index each pixel is drawn.
      if (pixels[x] != m_control.transparentIndex) m_screen[start + x] = pixels[x];
    }
    pixels = pixels.subspan(count);
  }
}

}  // namespace GIF
