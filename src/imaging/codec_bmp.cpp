// SPDX-License-Identifier: Apache-2.0
#include "imaging/codec_bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <optional>

#include "base/bit_reader.h"
#include "base/bit_writer.h"
#include "base/byte_writer.h"
#include "base/checked_size.h"
#include "base/trace.h"
#include "color/cms/cms.h"
#include "imaging/sample_rows.h"

namespace PDF {
namespace {

using ZEB::CByteReader;
using ZEB::TByteOrder;

// Reads and writes Windows bitmaps of a single page. For reading, LoadPage parses the headers and
// the colour table through one shared CByteReader, whose position each step leaves for the next,
// then sends the pixels either through DecodePlain, which holds only the bytes present, or through
// CRunLengthDecoder, which draws into a fully allocated page. For writing, BeginPage emits the
// headers before any pixel exists, and EndPage encodes the buffered rows from the bottom up.
// ChooseBitsPerPixel is asked in both places, so the header and the rows agree on the depth.
constexpr std::string_view kSignature = "BM";
constexpr size_t kDataOffsetPosition = 10;
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kHeaderWithMasksSize = 56;
constexpr uint32_t kVersion4HeaderSize = 108;
constexpr uint32_t kTableEntrySize = 4;
constexpr size_t kRowAlignment = 4;
constexpr uint32_t kSRGBColorSpace = 0x73524742;

enum class TEncoding : uint32_t { eNone = 0, eRLE8 = 1, eRLE4 = 2, eBitFields = 3 };

// Red, green, blue and alpha.
using TMasks = std::array<uint32_t, 4>;
constexpr size_t kAlpha = 3;
// The layout of 16-bit pixels without masks of their own: five bits for each colour, the top bit
// unused and no alpha.
constexpr TMasks kFiveBitMasks = {0x7C00, 0x03E0, 0x001F, 0};
// Also the masks that EncodeInfoHeader writes, so they must match the byte order blue, green, red,
// alpha in which EncodeColors and ConvertCMYK store a pixel.
constexpr TMasks kByteMasks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

struct CInfoHeader {
  bool IsIndexed() const { return bitsPerPixel <= 8; }
  // Rows are padded to whole groups of four bytes. Ten pixels of 24 bits are 240 bits, which round
  // up to 8 groups of 32 bits, so 32 bytes. The product is taken in 64 bits because a large width
  // times the depth would overflow 32.
  uint64_t GetStride() const {
    return DivideRoundingUp<uint64_t>(static_cast<uint64_t>(width) * bitsPerPixel, 8 * kRowAlignment) * kRowAlignment;
  }

  int32_t width = 0;
  int32_t height = 0;  // Negative when the rows run from the top.
  uint16_t bitsPerPixel = 0;
  TEncoding encoding = TEncoding::eNone;
  int32_t pixelsPerMetreX = 0;
  int32_t pixelsPerMetreY = 0;
  uint32_t colorsUsed = 0;
  // All zero unless the header brought masks. A zero alpha mask means that the page has no alpha.
  TMasks masks{};
};

// The encoding is cast from an unchecked number in the file, so a value outside the enum matches
// no case and ends at the final return. Later code relies on this check: only depths that fill
// whole bytes reach DecodeDirectColors, and run lengths come only with 4 or 8 bits.
bool IsSupported(const CInfoHeader& header) {
  switch (header.encoding) {
    case TEncoding::eNone:
      return header.bitsPerPixel == 24 || (std::has_single_bit(header.bitsPerPixel) && header.bitsPerPixel <= 32);
    // Masks at other depths would leave a page that is empty but looks decoded.
    case TEncoding::eBitFields:
      return header.bitsPerPixel == 16 || header.bitsPerPixel == 32;
    case TEncoding::eRLE8:
      return header.bitsPerPixel == 8;
    case TEncoding::eRLE4:
      return header.bitsPerPixel == 4;
  }
  return false;
}

std::optional<CInfoHeader> ReadInfoHeader(CByteReader& file) {
  const uint32_t size = file.ReadUInt32();
  // Accepts the plain 40 bytes, or a header long enough to hold all four masks. Sizes between them
  // are refused, and so the subtraction in the Skip below cannot wrap.
  if (size != kInfoHeaderSize && size < kHeaderWithMasksSize) return std::nullopt;
  CInfoHeader header;
  header.width = file.ReadInt32();
  header.height = file.ReadInt32();
  file.ReadUInt16();  // Planes.
  header.bitsPerPixel = file.ReadUInt16();
  header.encoding = static_cast<TEncoding>(file.ReadUInt32());
  file.ReadUInt32();  // Image size.
  header.pixelsPerMetreX = file.ReadInt32();
  header.pixelsPerMetreY = file.ReadInt32();
  header.colorsUsed = file.ReadUInt32();
  file.ReadUInt32();  // Important colours.

  if (size != kInfoHeaderSize) {
    for (uint32_t& mask : header.masks) mask = file.ReadUInt32();
    file.Skip(size - kHeaderWithMasksSize);
  } else if (header.encoding == TEncoding::eBitFields) {
    // With the short header the three colour masks follow it and there is none for alpha, which
    // stays 0. They have to be consumed here, as the colour table is read from the position after
    // them.
    for (uint32_t& mask : std::span(header.masks).first(kAlpha)) mask = file.ReadUInt32();
  }
  // Failed reads are checked once, after all fields. INT32_MIN is refused because LoadPage takes
  // the absolute value of the height, which an int32_t cannot hold for it.
  if (file.HasFailed() || !IsSupported(header) || header.height == INT32_MIN) return std::nullopt;
  return header;
}

std::vector<uint8_t> ReadPalette(CByteReader& file, const CInfoHeader& header) {
  std::vector<uint8_t> palette;
  if (!header.IsIndexed()) return palette;
  const uint32_t capacity = 1u << header.bitsPerPixel;
  // A count of 0 stands for a full table, and a count above the depth's capacity is cut to it. At
  // 4 bits, 0 gives 16 entries, 10 gives 10 and 300 gives 16; SeekPixels deals with the surplus.
  for (uint32_t left = header.colorsUsed == 0 ? capacity : std::min(header.colorsUsed, capacity); left > 0; --left) {
    const uint32_t color = file.ReadUInt32();
    // The entry is blue, green, red and an unused byte, so the little-endian number has red at bit
    // 16. The shifts emit red, green, blue and drop the top byte.
    for (const int shift : {16, 8, 0}) palette.push_back(static_cast<uint8_t>(color >> shift));
  }
  return palette;
}

// From behind the colour table entries that were read.
void SeekPixels(CByteReader& file, uint64_t unreadEntries) {
  const uint32_t offset = file.Slice(kDataOffsetPosition).ReadUInt32();
  // The offset counts only if it points behind what has been parsed and inside the file. Otherwise
  // the pixels are taken to follow the colour table directly, so entries that ReadPalette left are
  // skipped: 44 of them are 176 bytes.
  if (offset >= file.GetPosition() && offset < file.GetSize()) {
    file.Seek(offset);
  } else {
    file.Skip(unreadEntries * kTableEntrySize);
  }
}

// The rows of the page buffer in the order of the file.
class CFileRows {
 public:
  CFileRows(std::span<uint8_t> page, size_t rowBytes, const CInfoHeader& header)
      : m_page(page), m_rowBytes(rowBytes), m_isTopDown(header.height < 0) {}

  size_t GetCount() const { return m_page.size() / m_rowBytes; }
  std::span<uint8_t> operator[](size_t index) const {
    // In a bottom-up file of three rows, index 0 is row 2 of the page and index 2 is row 0. The
    // index must be below GetCount(), or the subtraction wraps.
    return m_page.subspan((m_isTopDown ? index : GetCount() - 1 - index) * m_rowBytes, m_rowBytes);
  }

 private:
  std::span<uint8_t> m_page;
  size_t m_rowBytes;
  bool m_isTopDown;
};

uint8_t ExtractField(uint32_t pixel, uint32_t mask) {
  // An absent mask yields 0, and it must leave early because the scaling below would divide by
  // zero.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const uint32_t field = (pixel & mask) >> shift;
  // Scales the field to the full sample range. With the mask 0x7C00 the shift is 10 and the
  // largest field 31, so 31 becomes 255 and 16 becomes 131. The product is 64 bits wide since a
  // mask may cover up to 32 bits.
  return static_cast<uint8_t>(mask >> shift == kMaxSample ? field : uint64_t{field} * kMaxSample / (mask >> shift));
}

// The row must be a whole number of pixels long, as its size alone ends the loop, and `pixels`
// must hold as many. The reader is a copy, so the caller's position stays put.
void DecodeDirectColors(CByteReader pixels, const CInfoHeader& header, size_t components, std::span<uint8_t> row) {
  const TMasks& usualMasks = header.bitsPerPixel == 16 ? kFiveBitMasks : kByteMasks;
  const TMasks& allMasks = header.encoding == TEncoding::eBitFields ? header.masks : usualMasks;
  const std::span<const uint32_t> masks = std::span(allMasks).first(components);
  for (auto sample = row.begin(); sample != row.end();) {
    const auto pixel = static_cast<uint32_t>(pixels.ReadUInt(header.bitsPerPixel / 8));
    for (const uint32_t mask : masks) *sample++ = ExtractField(pixel, mask);
  }
}

// Decodes the rows of the file in its order, each into as many bytes from `hold` as its data fill.
template <class Hold>
void DecodePlain(CByteReader& file, const CInfoHeader& header, const CImageDescription& page, size_t rowBytes,
                 Hold hold) {
  const size_t components = page.components;
  for (int y = 0; y < page.height && !file.IsAtEnd(); ++y) {
    // The last row may be cut short, so no more is asked for than remains. Taking the whole stride
    // also steps over the padding.
    const std::span<const uint8_t> pixels = file.ReadBytes(std::min<uint64_t>(header.GetStride(), file.GetRemaining()));
    if (header.IsIndexed()) {
      const size_t size = std::min(pixels.size(), rowBytes);
      std::copy_n(pixels.begin(), size, hold(size).begin());
    } else {
      // A pixel cut in two is dropped, and padding is not taken for pixels. If 20 bytes remain of
      // a 24-bit row, 6 pixels are decoded and 18 bytes held.
      const size_t count = std::min<size_t>(pixels.size() / (header.bitsPerPixel / 8), page.width);
      DecodeDirectColors(CByteReader(pixels, TByteOrder::LittleEndian), header, components, hold(count * components));
    }
  }
}

class CRunLengthDecoder {
 public:
  CRunLengthDecoder(CByteReader& file, const CInfoHeader& header, const CFileRows& rows)
      : m_file(file), m_rows(rows), m_width(header.width), m_hasNibbles(header.encoding == TEncoding::eRLE4) {}

  void Decode() {
    // The cursor's row is checked before each command, as an end of line or a delta may have moved
    // it below the page.
    while (m_y < m_rows.GetCount() && DecodeCommand()) {
    }
  }

 private:
  enum TEscape { eEndOfLine = 0, eEndOfBitmap = 1, eDelta = 2 };

  // Past the end the value is kMaxSample, never 0, so a missing count reads as a run. Such runs
  // push the cursor to the right edge, where Repeat returns false, and so truncated data cannot
  // loop forever.
  uint8_t ReadByte() { return m_file.IsAtEnd() ? kMaxSample : m_file.ReadUInt8(); }

  bool DecodeCommand() {
    const uint8_t count = ReadByte();
    const uint8_t operand = ReadByte();
    // A count of 0 introduces an escape whose kind is the second byte; from 3 on, that byte is the
    // number of literal pixels.
    if (count != 0) return Repeat(operand, count);
    switch (operand) {
      case eEndOfLine:
        m_x = 0;
        ++m_y;
        return true;
      case eEndOfBitmap:
        return false;
      case eDelta:
        // The cursor may land outside the page here. Repeat checks the column and Decode the row
        // before anything is written.
        m_x += ReadByte();
        m_y += ReadByte();
        return true;
      default:
        return CopyLiterals(operand);
    }
  }

  bool CopyLiterals(size_t count) {
    const size_t pixelsPerByte = m_hasNibbles ? 2 : 1;
    for (size_t done = 0; done < count; done += pixelsPerByte) {
      // Each literal byte is a run of its own, of one pixel or of two nibbles. Five nibbles take
      // three bytes, the last giving only its high half.
      if (!Repeat(ReadByte(), std::min(pixelsPerByte, count - done))) return false;
    }
    // Literals are padded to an even number of bytes. Five nibbles fill three bytes, so one more
    // is consumed; without this the next command would be read one byte off.
    if (DivideRoundingUp(count, pixelsPerByte) % 2 != 0) ReadByte();
    return true;
  }

  bool Repeat(uint8_t value, size_t count) {
    const std::span<uint8_t> row = m_rows[m_y];
    for (size_t i = 0; i < count; ++i, ++m_x) {
      // A run past the right edge does not wrap into the next row but ends the decoding. LoadPage
      // keeps what was drawn until then.
      if (m_x >= m_width) return false;
      if (m_hasNibbles) {
        // The nibbles alternate with the position in the run, not with the column. A run of three
        // with 0x5A from column 1 draws 5, A, 5: the low half of byte 0, then both halves of byte
        // 1.
        const int nibble = i % 2 == 0 ? value >> 4 : value & 0xF;
        // Merging with OR needs a page that starts as zeros. It works because the cursor only
        // moves forward, so no pixel is drawn twice.
        row[m_x / 2] |= m_x % 2 == 0 ? nibble << 4 : nibble;
      } else {
        row[m_x] = value;
      }
    }
    return true;
  }

  CByteReader& m_file;
  // A reference, so the rows must outlive the decoder.
  const CFileRows& m_rows;
  size_t m_width;
  bool m_hasNibbles;
  size_t m_x = 0;
  size_t m_y = 0;
};

// 0 for a page that a bitmap cannot hold.
uint16_t ChooseBitsPerPixel(const CImageDescription& page) {
  switch (page.colorType) {
    case TColorType::eGray:
    case TColorType::eIndexed:
      if (page.bitsPerComponent > 8) return 32;
      // Pages of 2 bits are widened to 4; the other depths stay as they are.
      return static_cast<uint16_t>(page.bitsPerComponent == 2 ? 4 : page.bitsPerComponent);
    case TColorType::eRGB:
      return 24;
    case TColorType::eGrayAlpha:
    case TColorType::eRGBAlpha:
    case TColorType::eCMYK:
    case TColorType::eCMYKForWriting:
      return 32;
    default:
      return 0;
  }
}

// Entries are numbers of the form 0xRRGGBB, which come out as blue, green, red, 0 when written in
// little-endian order. Needs a depth other than 0, which BeginPage rules out first.
std::vector<uint32_t> MakeColorTable(const CImageDescription& page, const CInfoHeader& header) {
  constexpr uint32_t kGrayUnit = 0x010101;
  if (!header.IsIndexed()) return {};
  const uint32_t lastIndex = GetMaxSample(page.bitsPerComponent);
  std::vector<uint32_t> table(size_t{1} << header.bitsPerPixel);
  CByteReader palette(page.palette);
  for (uint32_t i = 0; i <= lastIndex; ++i) {
    // A gray page of 2 bits has the levels 0, 85, 170 and 255, so index 1 becomes 0x555555. Its
    // table has 16 entries for the widened depth, and the 12 that no sample can reach stay 0.
    table[i] = page.colorType == TColorType::eGray ? i * kMaxSample / lastIndex * kGrayUnit : palette.ReadUInt24();
  }
  return table;
}

std::vector<uint8_t> EncodeInfoHeader(const CInfoHeader& header, std::span<const uint32_t> colorTable) {
  const bool hasMasks = header.encoding == TEncoding::eBitFields;
  ZEB::CByteWriter output(TByteOrder::LittleEndian);
  output.WriteUInt32(hasMasks ? kVersion4HeaderSize : kInfoHeaderSize);
  output.WriteUInt32(header.width);
  output.WriteUInt32(header.height);
  output.WriteUInt16(1);  // Planes.
  output.WriteUInt16(header.bitsPerPixel);
  output.WriteUInt32(static_cast<uint32_t>(header.encoding));
  output.WriteUInt32(static_cast<uint32_t>(header.GetStride() * header.height));
  output.WriteUInt32(header.pixelsPerMetreX);
  output.WriteUInt32(header.pixelsPerMetreY);
  output.WriteUInt32(static_cast<uint32_t>(colorTable.size()));
  output.WriteUInt32(0);  // All colours are important.
  if (hasMasks) {
    // The masks come from the constant, since BeginPage leaves those in `header` at zero.
    for (const uint32_t mask : kByteMasks) output.WriteUInt32(mask);
    output.WriteUInt32(kSRGBColorSpace);
    // Fills the rest of the longer header: 40 bytes of fields, 16 of masks and 4 of colour space
    // leave 48. It has to precede the colour table, as it measures all the output so far.
    output.WriteZeros(kVersion4HeaderSize - output.GetSize());
  }
  for (const uint32_t color : colorTable) output.WriteUInt32(color);
  return output.TakeData();
}

// `infoSize` includes the colour table, so the second sum is where the pixels begin. For 8-bit
// gray it is 14 + 40 + 1024 = 1078.
std::vector<uint8_t> EncodeFileHeader(uint32_t infoSize, uint32_t pixelsSize) {
  ZEB::CByteWriter output(TByteOrder::LittleEndian);
  output.WriteText(kSignature);
  output.WriteUInt32(kFileHeaderSize + infoSize + pixelsSize);
  output.WriteUInt32(0);  // Reserved.
  output.WriteUInt32(kFileHeaderSize + infoSize);
  return output.TakeData();
}

// Repacks each index at the depth of the file. Indices 0, 1, 2, 3 in one byte of a 2-bit page
// become four nibbles in two bytes.
std::vector<uint8_t> EncodeIndices(std::span<const uint8_t> row, const CImageDescription& page, unsigned bitsPerPixel) {
  ZEB::CBitReader input(row);
  ZEB::CBitWriter output;
  for (int x = 0; x < page.width; ++x) output.WriteBits(input.ReadBits(page.bitsPerComponent), bitsPerPixel);
  return output.TakeData();
}

std::vector<uint8_t> EncodeColors(std::span<const uint8_t> row, const CImageDescription& page, unsigned bitsPerPixel) {
  const std::vector<uint8_t> samples = ExpandRow(row, page);
  const bool hasAlpha = HasAlpha(page.colorType);
  const bool isGray = page.components - hasAlpha == 1;
  std::vector<uint8_t> pixels;
  for (auto pixel = samples.begin(); pixel != samples.end(); pixel += page.components) {
    const uint8_t alpha = hasAlpha ? pixel[page.components - 1] : kMaxSample;
    // Colours are stored multiplied by alpha, matching the premultipliedAlpha that LoadPage sets.
    // A straight sample of 200 with alpha 128 becomes 100; samples already multiplied, or without
    // alpha, get the full weight and stay unchanged.
    const int weight = page.premultipliedAlpha ? kMaxSample : alpha;
    // Blue goes first, and a gray sample is repeated for all three colours.
    for (const int i : {2, 1, 0}) pixels.push_back(static_cast<uint8_t>(pixel[isGray ? 0 : i] * weight / kMaxSample));
    if (bitsPerPixel == 32) pixels.push_back(alpha);
  }
  return pixels;
}

}  // namespace

CCodecBMP::CCodecBMP(ZEB::IErrorContext* errorContext, TMode mode) : CPageBufferCodec(errorContext), m_mode(mode) {}

// Defined here, where CCMS is complete; the header only declares it, and the unique_ptr needs the
// full type to delete it.
CCodecBMP::~CCodecBMP() = default;

bool CCodecBMP::Probe(const ZEB::CStreamPtr& stream) { return ContinuesWith(stream, kSignature); }

bool CCodecBMP::OpenReader() {
  m_pageCount = 1;
  return Probe(m_input);
}

bool CCodecBMP::LoadPage(int) {
  // A failed read becomes an empty file, which ReadInfoHeader then rejects.
  const std::vector<uint8_t> bytes = ZEB::ReadAll(m_input).value_or(std::vector<uint8_t>());
  CByteReader file(bytes, TByteOrder::LittleEndian);
  file.Skip(kFileHeaderSize);
  const std::optional<CInfoHeader> header = ReadInfoHeader(file);
  if (!header) return false;

  // Alpha needs 32 bits as well as a mask, so a 16-bit file with an alpha mask opens as plain RGB.
  const bool hasAlpha = header->bitsPerPixel == 32 && header->masks[kAlpha] != 0;
  const TColorType directType = hasAlpha ? TColorType::eRGBAlpha : TColorType::eRGB;
  const TColorType type = header->IsIndexed() ? TColorType::eIndexed : directType;
  m_description = {
      .width = header->width,
      .height = std::abs(header->height),
      .bitsPerComponent = std::min<int>(header->bitsPerPixel, 8),
      .components = GetComponentCount(type),
      .colorType = type,
      .palette = ReadPalette(file, *header),
      .resolutionX = PlausibleResolution(header->pixelsPerMetreX * kMetresPerInch),
      .resolutionY = PlausibleResolution(header->pixelsPerMetreY * kMetresPerInch),
      .premultipliedAlpha = hasAlpha,
  };
  if (!SetRowLayout()) return false;

  // The entries to skip are those declared beyond the ones in the palette: of 300 at 8 bits, 256
  // are read and 44 remain.
  SeekPixels(file, header->colorsUsed - std::min<size_t>(header->colorsUsed, m_description.GetPaletteSize()));
  if (header->encoding == TEncoding::eRLE8 || header->encoding == TEncoding::eRLE4) {
    // A few bytes of runs can leave any number of rows blank.
    if (!AllocatePage()) return false;
    // Kept in one expression because the decoder refers to the temporary CFileRows, which lives
    // only until the statement ends.
    CRunLengthDecoder(file, *header, CFileRows(m_page, m_rowBytes, *header)).Decode();
  } else {
    // Only what the file holds, in its order.
    StartHolding(header->height < 0 ? TRowOrder::eTopDown : TRowOrder::eBottomUp);
    DecodePlain(file, *header, m_description, m_rowBytes, [this](size_t size) { return AddBytes(size); });
  }
  return true;
}

bool CCodecBMP::BeginPage() {
  const uint16_t bitsPerPixel = ChooseBitsPerPixel(m_description);
  const CInfoHeader header{
      .width = m_description.width,
      .height = m_description.height,
      .bitsPerPixel = bitsPerPixel,
      .encoding = bitsPerPixel == 32 ? TEncoding::eBitFields : TEncoding::eNone,
      .pixelsPerMetreX = ZEB::SaturatingCast<int32_t>(m_description.resolutionX * kInchesPerMetre + 0.5),
      .pixelsPerMetreY = ZEB::SaturatingCast<int32_t>(m_description.resolutionY * kInchesPerMetre + 0.5),
  };
  const std::optional<size_t> pixelsSize = ZEB::CheckedAllocationSize(header.GetStride(), header.height);
  // One page only. The depth is tested before the table and headers are made, as a depth of 0
  // would count as indexed there.
  if (m_pageCount > 0 || bitsPerPixel == 0 || !pixelsSize || !AllocatePage()) return false;

  const std::vector<uint8_t> info = EncodeInfoHeader(header, MakeColorTable(m_description, header));
  if (m_mode == TMode::eBMP && !m_output->WriteAll(EncodeFileHeader(info.size(), *pixelsSize))) return false;
  return m_output->WriteAll(info);
}

bool CCodecBMP::EndPage() {
  if (IsCMYK(m_description.colorType)) {
    ZEB::TraceInfo("BMP Module", "Convert CMYK to RGB, choose another color space or set the transform option.");
    // ConvertCMYK uses the manager without a check, so it must exist before the first row is
    // encoded.
    if (!m_colorManager) m_colorManager = DOC::CCMS::Create();
  }
  for (int y = m_description.height - 1; y >= 0; --y) {
    std::vector<uint8_t> pixels = EncodeRow(GetPageRow(y));
    // Pads the row to the stride that the header announced: 30 bytes become 32. An empty row stays
    // empty, which marks a failed conversion.
    pixels.resize(DivideRoundingUp(pixels.size(), kRowAlignment) * kRowAlignment);
    if (pixels.empty() || !m_output->WriteAll(pixels)) return false;
  }
  return true;
}

std::vector<uint8_t> CCodecBMP::EncodeRow(std::span<const uint8_t> row) {
  // CMYK must branch off first: its depth is 32 too, and EncodeColors would take its first three
  // inks for red, green and blue.
  if (IsCMYK(m_description.colorType)) return ConvertCMYK(row);
  const unsigned bitsPerPixel = ChooseBitsPerPixel(m_description);
  return (bitsPerPixel <= 8 ? EncodeIndices : EncodeColors)(row, m_description, bitsPerPixel);
}

std::vector<uint8_t> CCodecBMP::ConvertCMYK(std::span<const uint8_t> row) {
  const DOC::CColorTransform* transform = m_colorManager->GetCMYKToRGBTransform();
  std::vector<uint8_t> pixels(m_description.width * GetPixelSize(DOC::TColorFormat::eBGRA));
  if (!transform || !transform->Transform(ExpandRow(row, m_description), pixels, m_description.width)) return {};
  return pixels;
}

}  // namespace PDF
