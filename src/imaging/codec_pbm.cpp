// SPDX-License-Identifier: Apache-2.0
#include "imaging/codec_pbm.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <optional>
#include <string>

#include "base/bit_writer.h"
#include "base/bytes.h"
#include "base/format.h"
#include "imaging/sample_rows.h"
#include "streams/buffered_input_stream.h"

namespace PDF {
namespace {

// Reads portable bitmaps, gray maps and pixel maps, and writes their raw forms. CScanner takes the
// header and the samples from a buffered stream; LoadPage then holds the raster either in blocks
// copied as they are or in rows that ReadSamples scales and packs. Rows that the data do not reach
// are left to FillAbsent, and bitmaps are inverted once everything is held. The order of the
// values below matters: each is the digit after the P in the file, and comparisons tell the plain
// forms from the raw ones that follow them.
enum class TForm { ePlainBitmap = 1, ePlainGrayMap, ePlainPixelMap, eRawBitmap, eRawGrayMap, eRawPixelMap };

constexpr int kLargestMaxValue = 65535;
// Of a raw raster at a time, so that a header cannot claim more memory than its file fills.
constexpr size_t kRawReadSize = size_t{1} << 20;

struct CHeader {
  bool IsBitmap() const { return form == TForm::ePlainBitmap || form == TForm::eRawBitmap; }
  bool IsColor() const { return form == TForm::ePlainPixelMap || form == TForm::eRawPixelMap; }

  // The depth whose range is exactly that of the samples, or else the one that they are scaled to.
  unsigned GetDepth() const {
    // A maximum of 15 fills 4 bits exactly and keeps that depth. 7 fills 3 bits, which is no power
    // of two, so its samples are scaled to 8; 100 also goes to 8, and 1000 to 16.
    const auto depth = static_cast<unsigned>(std::bit_width(maxValue));
    if (maxValue == GetMaxSample(depth) && std::has_single_bit(depth)) return depth;
    return depth <= 8 ? 8 : 16;
  }

  TForm form;
  int width = 0;
  int height = 0;
  // Bitmaps state no maximum in their header and keep this one, which gives them a depth of 1.
  uint32_t maxValue = 1;
};

std::optional<int> ParseInteger(std::string_view text) {
  // from_chars takes a minus sign but no plus. Characters after the digits are ignored, while a
  // number too large for int gives no value.
  if (text.starts_with('+')) text.remove_prefix(1);
  int value = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return std::nullopt;
  return value;
}

class CScanner {
 public:
  explicit CScanner(const ZEB::CStreamPtr& stream) : m_input(ZEB::MakeObject<ZEB::CBufferedInputStream>(stream)) {}

  // The buffer may have read ahead of the underlying stream, so whoever goes on after the header
  // must read from here and not from the stream that the scanner was given.
  ZEB::IByteStream& GetStream() const { return *m_input; }
  bool HasData() { return m_input->PeekChar() != kEnd; }

  std::optional<TForm> ReadForm() {
    const std::string token = ReadToken();
    // Whatever is not a P with a number becomes 0, which lies below the first form and is refused
    // by the range check.
    const auto form = static_cast<TForm>(token.starts_with('P') ? ParseInteger(token.substr(1)).value_or(0) : 0);
    if (form < TForm::ePlainBitmap || form > TForm::eRawPixelMap) return std::nullopt;
    return form;
  }

  std::optional<CHeader> ReadHeader() {
    const std::optional<TForm> form = ReadForm();
    if (!form) return std::nullopt;
    // Braces have their initializers evaluated from left to right, so the width is read before the
    // height.
    CHeader header{*form, ReadNumber().value_or(0), ReadNumber().value_or(0)};
    // Reading on would take the start of the raster for a maximum.
    if (header.IsBitmap()) return header;
    const int maxValue = ReadNumber().value_or(0);
    if (maxValue < 1 || maxValue > kLargestMaxValue) return std::nullopt;
    header.maxValue = maxValue;
    return header;
  }

  std::optional<int> ReadSample(const CHeader& header) {
    // The digits of a plain bitmap need no blanks between them: 101 is three samples, where
    // ReadNumber would see one number.
    if (header.form == TForm::ePlainBitmap) return ReadDigit();
    if (header.form < TForm::eRawBitmap) return ReadNumber();
    const int first = ReadRawByte();
    // Samples above 255 take two bytes, the high one first: 0x12 and 0x34 make 0x1234. The first
    // byte is read in a statement of its own, which fixes the order.
    return header.maxValue <= kMaxSample ? first : first << 8 | ReadRawByte();
  }

 private:
  // Longer tokens are read to their end but kept only this far, so that data without blanks do not
  // pile up in memory.
  static constexpr size_t kMaxTokenSize = 19;
  static constexpr int kEnd = ZEB::CBufferedInputStream::kEndOfData;

  // The first byte of the next token.
  int SkipBlanks() {
    for (;;) {
      int c = m_input->GetChar();
      if (c == '#') {
        while (c >= ' ') c = m_input->GetChar();
      }
      // After a comment, c is the character that ended it: the end of the data is still returned,
      // and a line feed is skipped like other blanks.
      if (c == kEnd || c > ' ') return c;
    }
  }

  // Also consumes the one byte that ends the token.
  std::string ReadToken() {
    std::string token;
    // After the last number of the header, the byte consumed here is the single blank before a raw
    // raster, and the stream then stands at the raster's first byte.
    for (int c = SkipBlanks(); c > ' '; c = m_input->GetChar()) {
      if (token.size() < kMaxTokenSize) token += static_cast<char>(c);
    }
    return token;
  }

  std::optional<int> ReadNumber() { return ParseInteger(ReadToken()); }

  std::optional<int> ReadDigit() {
    const int c = SkipBlanks();
    return c == '0' || c == '1' ? std::optional(c - '0') : std::nullopt;
  }

  // All bits are set in a missing one.
  uint8_t ReadRawByte() { return static_cast<uint8_t>(m_input->GetChar()); }

  ZEB::CObjectPtr<ZEB::CBufferedInputStream> m_input;
};

// Sets the bits from `first` to `last` (exclusive).
void SetBits(std::span<uint8_t> bytes, size_t first, size_t last) {
  // Single bits up to a byte boundary, then whole bytes, then the remaining bits. From 5 to 18
  // this sets the last three bits of byte 0, all of byte 1 and the first two of byte 2.
  for (; first < last && first % 8 != 0; ++first) bytes[first / 8] |= 0x80 >> first % 8;
  std::ranges::fill(bytes.subspan(first / 8, (last - first) / 8), kMaxSample);
  for (first += (last - first) / 8 * 8; first < last; ++first) bytes[first / 8] |= 0x80 >> first % 8;
}

// The samples of a row, packed, as far as the data go.
struct CPackedRow {
  std::vector<uint8_t> bytes;
  size_t sampleCount = 0;
};

std::optional<CPackedRow> ReadSamples(CScanner& scanner, const CHeader& header, size_t count) {
  const unsigned depth = header.GetDepth();
  const bool isRaw = header.form >= TForm::eRawBitmap;
  ZEB::CBitWriter packed;
  size_t i = 0;
  // Only raw data may end early, which gives a row with fewer samples. In the plain forms a sample
  // that is missing or unreadable makes the whole row fail.
  for (; i < count && (!isRaw || scanner.HasData()); ++i) {
    const std::optional<int> sample = scanner.ReadSample(header);
    if (!sample) return std::nullopt;
    const uint32_t value = std::clamp<int>(*sample, 0, static_cast<int>(header.maxValue));
    // Rounds to the nearest value: with a maximum of 100 at depth 8, 50 becomes (50 * 255 + 50) /
    // 100 = 128. The largest case, 65535 * 65535 + 32767, still fits 32 bits.
    packed.WriteBits((value * GetMaxSample(depth) + header.maxValue / 2) / header.maxValue, depth);
  }
  CPackedRow row{packed.TakeData(), i};
  // Where raw data end, every missing byte has all its bits set, and so has every sample that it would hold.
  if (i < count) SetBits(row.bytes, i * depth, row.bytes.size() * 8);
  return row;
}

std::optional<TForm> ChooseForm(const CImageDescription& page) {
  if (page.colorType == TColorType::eGray && page.bitsPerComponent == 1) return TForm::eRawBitmap;
  if (page.colorType == TColorType::eGray && page.bitsPerComponent == 8) return TForm::eRawGrayMap;
  if (page.colorType == TColorType::eRGB && page.bitsPerComponent == 8) return TForm::eRawPixelMap;
  return std::nullopt;
}

}  // namespace

bool CCodecPBM::Probe(const ZEB::CStreamPtr& stream) { return CScanner(stream).ReadForm().has_value(); }

bool CCodecPBM::OpenReader() {
  m_pageCount = 1;
  return Probe(m_input);
}

bool CCodecPBM::LoadPage(int) {
  // OpenReader has already read from the stream to probe it, so the header must be sought from the
  // start.
  if (!m_input->Reset()) return false;
  CScanner scanner(m_input);
  const std::optional<CHeader> header = scanner.ReadHeader();
  if (!header) return false;
  const TColorType type = header->IsColor() ? TColorType::eRGB : TColorType::eGray;
  m_description = {
      .width = header->width,
      .height = header->height,
      .bitsPerComponent = static_cast<int>(header->GetDepth()),
      .components = GetComponentCount(type),
      .colorType = type,
      .resolutionX = kDefaultResolution,
      .resolutionY = kDefaultResolution,
  };
  if (!SetRowLayout()) return false;
  m_isBitmap = header->IsBitmap();
  m_isRowEndWhite = false;

  // The rows are held as their data arrive: a raster that ends early leaves the rest absent, however large the header
  // says that it is.
  StartHolding(TRowOrder::eTopDown);
  const size_t size = m_rowBytes * m_description.height;
  // In these two cases the file's bytes are laid out just as the page's rows, packed bits or one
  // byte a sample, so they are copied without being parsed.
  if (header->form == TForm::eRawBitmap || (header->form > TForm::eRawBitmap && header->maxValue == kMaxSample)) {
    while (CountHeldBytes() < size) {
      const std::span<uint8_t> block = AddBytes(std::min(kRawReadSize, size - CountHeldBytes()));
      const size_t count = scanner.GetStream().ReadBlock(block);
      if (count == block.size()) continue;
      // Takes back the part of the block that was not filled. With 1048576 bytes held before it
      // and 1000 read into it, 1049576 are kept.
      KeepHeldBytes(CountHeldBytes() - block.size() + count);
      break;
    }
  } else {
    const size_t samplesPerRow = static_cast<size_t>(header->width) * m_description.components;
    const bool isRaw = header->form > TForm::eRawBitmap;
    m_isRowEndWhite = isRaw;
    while (CountHeldBytes() < size && (!isRaw || scanner.HasData())) {
      const std::optional<CPackedRow> row = ReadSamples(scanner, *header, samplesPerRow);
      if (!row) return false;
      std::ranges::copy(row->bytes, AddBytes(row->bytes.size()).begin());
      // The row that the data ended in is the last. Its bytes may be fewer than a full row has,
      // and FillAbsent supplies the others.
      if (row->sampleCount < samplesPerRow) break;
    }
  }
  if (m_isBitmap) InvertBitmap();
  return true;
}

// Bitmaps are white where the data end, and a raw row that has begun; the padding stays 0.
void CCodecPBM::FillAbsent(std::span<uint8_t> row, size_t held) const {
  // A raw row that was begun continues in white, in keeping with the bits that ReadSamples sets,
  // while a row of which nothing is held becomes 0 unless the image is a bitmap.
  const bool isWhite = m_isBitmap || (m_isRowEndWhite && held > 0);
  std::ranges::fill(row.subspan(held), isWhite ? kMaxSample : 0);
  if (isWhite) ClearPadding(row);
}

bool CCodecPBM::EndPage() {
  const std::optional<TForm> form = ChooseForm(m_description);
  if (!form) return false;
  std::string header = ZEB::FormatA("P%d\n# Written by Quarnel\n%d %d\n", static_cast<int>(*form), m_description.width,
                                    m_description.height);
  if (form == TForm::eRawBitmap) {
    // Changes the page buffer itself, so afterwards it holds the file's polarity. A bitmap's
    // header ends with its size and has no line for the maximum.
    InvertBitmap();
  } else {
    header += "255\n";
  }
  return m_output->WriteAll(ZEB::AsBytes(header)) && m_output->WriteAll(m_page);
}

void CCodecPBM::InvertBitmap() {
  Complement(m_page);
  // Complementing also turned the padding to 1. A row that is cut short is left out here, as
  // FillAbsent clears its padding after filling it.
  for (size_t y = 0; y < CountWholeRows(); ++y) ClearPadding(GetPageRow(y));
}

void CCodecPBM::ClearPadding(std::span<uint8_t> row) const {
  const auto padding = static_cast<unsigned>(m_rowBytes * 8 - m_description.width * m_description.components *
                                                                  m_description.bitsPerComponent);
  // Ten pixels of 1 bit take 2 bytes and leave 6 bits of padding, so the mask keeps the top two
  // bits of the last byte. Without padding the mask keeps them all.
  row.back() &= ~GetMaxSample(padding);
}

}  // namespace PDF
