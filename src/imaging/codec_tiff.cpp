// SPDX-License-Identifier: Apache-2.0
#include "imaging/codec_tiff.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <string>
#include <utility>

#include "base/bit_reader.h"
#include "base/bytes.h"
#include "base/checked_size.h"
#include "imaging/modca.h"
#include "imaging/sample_rows.h"
#include "imaging/tiff/conversions.h"
#include "streams/buffer_stream.h"

namespace PDF {
namespace {

using namespace std::string_view_literals;
using TIFF::CDescription;
using TIFF::TCompression;
using TIFF::TPhotometric;

// Reads TIFF pages into the row format announced in m_description, and writes such rows back as
// TIFF pages. For reading, LoadPage runs Describe, OpenSamples and OfferEncodedData in that order,
// since each relies on what the one before has set; ReadRow then brings the stored samples into
// shape. For writing, BeginPage settles the colour model and then the compression, WriteRow
// collects converted rows in a memory stream, and EndPage has the page written. Both directions
// share m_rows, m_page and m_invert, so a codec object is either reading or writing one page at a
// time.
constexpr std::string_view kSignatures[] = {"II*\0"sv, "MM\0*"sv};
constexpr double kMaxResolution = 4800;
constexpr size_t kColors = CImageDescription::kPaletteEntrySize;
constexpr uint8_t kBlackAndWhite[] = {0, 0, 0, 255, 255, 255};
constexpr uint8_t kWhiteAndBlack[] = {255, 255, 255, 0, 0, 0};

// By TColorType.
constexpr TPhotometric kPhotometrics[] = {
    TPhotometric::eBlackIsZero, TPhotometric::eBlackIsZero, TPhotometric::eRGB,       TPhotometric::eRGB,
    TPhotometric::eSeparated,   TPhotometric::eYCbCr,       TPhotometric::eRGB,       TPhotometric::ePalette,
    TPhotometric::eCIELab,      TPhotometric::eSeparated,   TPhotometric::eSeparated,
};

// Gives nullopt for layouts that the codec has no colour type for, which makes Describe and so
// LoadPage fail. An alpha type is returned only if there is exactly one extra sample; Describe
// relies on that.
std::optional<TColorType> ChooseColorType(const CDescription& image) {
  using enum TColorType;
  const bool hasOneExtra = image.extraSamples.size() == 1;
  const bool hasAlpha = hasOneExtra && image.extraSamples.front() != TIFF::eUnspecifiedSample;
  switch (image.photometric) {
    case TPhotometric::eWhiteIsZero:
    case TPhotometric::eBlackIsZero:
      return hasAlpha ? eGrayAlpha : eGray;
    case TPhotometric::eTransparencyMask:
      return eGray;
    case TPhotometric::eRGB:
      // Here a single extra sample counts as alpha even when its kind is unspecified, unlike in
      // the other cases.
      return hasOneExtra ? eRGBAlpha : eRGB;
    case TPhotometric::ePalette:
      // ExpandPalette walks pairs of bytes, index and alpha, and therefore needs 8-bit samples.
      if (hasAlpha) return image.bitsPerSample == 8 ? std::optional(eRGBAlpha) : std::nullopt;
      return image.bitsPerSample > 8 ? eRGB : eIndexed;
    case TPhotometric::eSeparated:
      // Only four inks are accepted: five samples with no extra sample declared are refused, five
      // with one extra are not.
      if (image.samplesPerPixel != GetComponentCount(eCMYK) + image.extraSamples.size()) return std::nullopt;
      return hasAlpha ? eCMYKAlpha : eCMYK;
    case TPhotometric::eYCbCr:
      return hasAlpha ? eRGBAlpha : eRGB;
    case TPhotometric::eCIELab:
      return eLab;
  }
  return std::nullopt;
}

// From the high bytes of the colour map.
uint8_t GetMapColor(const CDescription& image, size_t index, size_t color) {
  // The map holds all reds, then all greens, then all blues, with 2^bitsPerSample entries each. In
  // an 8-bit map the green of index 5 is at (1 << 8) + 5 = 261.
  return static_cast<uint8_t>(image.colorMap[(color << image.bitsPerSample) + index] >> 8);
}

// Turns the interleaved palette into the separate red, green and blue runs that GetMapColor reads.
// Entries that a short palette lacks stay 0, and surplus palette bytes are dropped.
std::vector<uint32_t> MakeColorMap(const CImageDescription& page) {
  const size_t entries = size_t{1} << page.bitsPerComponent;
  std::vector<uint32_t> map(kColors * entries);
  for (size_t i = 0; i < std::min(page.palette.size(), map.size()); ++i) {
    // With 4 bits there are 16 entries, so palette byte 7, the green of entry 2, goes to 1 * 16 +
    // 2 = 18.
    map[i % kColors * entries + i / kColors] = page.palette[i] << 8;
  }
  return map;
}

bool HasColorKey(const CImageDescription& page) { return page.colorType == TColorType::eIndexed && page.colorKey; }

bool IsTransparent(const CImageDescription& page) { return HasAlpha(page.colorType) || HasColorKey(page); }

// To RGB with alpha; or, where there is to be none, to RGB on white paper.
std::vector<uint8_t> ExpandKeyedRow(std::span<const uint8_t> row, const CImageDescription& page, size_t components) {
  const std::vector<uint8_t> colors = ExpandRow(row, page);
  // Starting from the maximum makes each pixel white, and opaque if there is alpha, until
  // something is copied over it.
  std::vector<uint8_t> pixels(page.width * components, kMaxSample);
  ZEB::CBitReader indices(row);
  for (size_t x = 0; x < colors.size() / kColors; ++x) {
    // The raw indices are read again beside the expanded colours, because two entries may have the
    // same colour and only the index tells which is the key.
    const bool isKey = indices.ReadBits(page.bitsPerComponent) == *page.colorKey;
    // With four components a key pixel keeps its colour and gets alpha 0; with three it is skipped
    // and so stays white.
    if (!isKey || components > kColors) std::copy_n(&colors[x * kColors], kColors, &pixels[x * components]);
    if (isKey && components > kColors) pixels[x * components + kColors] = 0;
  }
  return pixels;
}

}  // namespace

// May do more than look: for a MO:DCA candidate the whole conversion is run, and its success is
// the answer.
bool CCodecTIFF::Probe(const ZEB::CStreamPtr& stream) {
  std::array<uint8_t, kSignatures[0].size()> start{};
  const size_t size = stream->ReadBlock(start);
  // The text is cut to the bytes really read, so a stream shorter than the four-byte signatures
  // cannot match through the zeros that fill the array.
  if (std::ranges::count(kSignatures, ZEB::AsText(start).substr(0, size)) != 0) return true;
  return size != 0 && MayStartMODCA(start.front()) && ConvertMODCA(stream);
}

bool CCodecTIFF::ConvertMODCA(const ZEB::CStreamPtr& stream) {
  // Probing the same stream again, as OpenReader does, reuses the earlier conversion.
  if (stream == m_convertedSource) return true;
  const ZEB::CStreamPtr converted = ZEB::MakeObject<ZEB::CBufferStream>();
  if (!ConvertMODCAToTIFF(stream, converted, m_errorContext)) return false;
  // Source and result are stored together and only after success, so a failed conversion leaves
  // the previous pair matched.
  m_convertedSource = stream;
  m_converted = converted;
  return true;
}

bool CCodecTIFF::OpenReader() {
  if (!Probe(m_input)) return false;
  // Probe has just made the two pointers equal if the input had to be converted; a genuine TIFF is
  // read directly.
  const ZEB::CStreamPtr source = m_input == m_convertedSource ? m_converted : GetUnbufferedInput();
  if (!source->Reset()) return false;
  m_document = ZEB::MakeObject<TIFF::CDocument>(source, m_errorContext, TIFF::CDocument::TMode::eRead);
  m_pageCount = m_document->GetPageCount();
  return m_document->IsValid();
}

bool CCodecTIFF::LoadPage(int page) {
  // Cleared first, so that a page that fails to load does not leave the streams of the page before
  // it in use.
  m_rows = m_encodedData = nullptr;
  m_page = m_document->GetPage(page);
  if (!ZEB::IsUsable(m_page) || !Describe(m_page->GetDescription()) || !OpenSamples(m_page->GetDescription())) {
    return false;
  }
  // Once encoded data are offered, ReadRow refuses to work, so a caller that wants only decoded
  // rows must have m_decodeOnly set.
  if (!m_decodeOnly) OfferEncodedData(m_page->GetDescription());
  return true;
}

bool CCodecTIFF::Describe(const CDescription& image) {
  const std::optional<TColorType> type = ChooseColorType(image);
  if (!type) return false;
  // A stated resolution above the limit, such as 9600, is passed on as 0, just like a missing one.
  const auto toResolution = [](double stated) { return PlausibleResolution(stated > kMaxResolution ? 0 : stated); };
  const bool isBilevel = image.bitsPerSample == 1 && image.samplesPerPixel == 1;
  // Samples stay packed only at a power-of-two depth without extra samples. Gray of 4 bits stays
  // at 4 unless m_unpackSubByte is set, 6 bits become 8, and single-sample 1-bit pages stay at 1
  // in either case.
  const bool staysPacked =
      std::has_single_bit(image.bitsPerSample) && image.extraSamples.empty() && (isBilevel || !m_unpackSubByte);
  const uint32_t narrowDepth = staysPacked ? image.bitsPerSample : 8;
  // Assigning the whole description also drops the palette and compression of the page before.
  // Depths above 8 are announced as 16, so 12-bit samples are too. An alpha type implies an extra
  // sample, which is why front() may be called.
  m_description = {
      .width = static_cast<int>(image.width),
      .height = static_cast<int>(image.height),
      .bitsPerComponent = image.bitsPerSample > 8 ? 16 : static_cast<int>(narrowDepth),
      .components = GetComponentCount(*type),
      .colorType = *type,
      .resolutionX = toResolution(image.xResolution),
      .resolutionY = toResolution(image.yResolution),
      .invertedSamples = false,
      .premultipliedAlpha = HasAlpha(*type) && image.extraSamples.front() == TIFF::eAssociatedAlpha,
      .orientation = image.orientation,
  };
  if (type == TColorType::eIndexed) {
    for (size_t i = 0; i < image.colorMap.size(); ++i) {
      // Interleaves the map again: i = 4 is entry 1, colour 1, its green.
      m_description.palette.push_back(GetMapColor(image, i / kColors, i % kColors));
    }
  }
  // Must be set before OfferEncodedData, which decides by it whether the compressed data can be
  // passed on.
  m_invert = image.photometric == TPhotometric::eWhiteIsZero || image.photometric == TPhotometric::eTransparencyMask;
  return SetRowLayout();
}

// Chains the filter that brings the samples to the depth Describe has announced, so both must
// agree on the cases.
bool CCodecTIFF::OpenSamples(const CDescription& image) {
  m_rows = m_page->GetSampleStream();
  if (!m_rows) return false;
  const bool hasWideIndices = image.photometric == TPhotometric::ePalette && image.bitsPerSample > 8;
  // The filter already delivers RGB, so no m_storedRow is set up for wide indices although one
  // sample becomes three components.
  if (hasWideIndices) {
    m_rows = ZEB::MakeObject<TIFF::CIndexDecodeFilter>(m_rows, m_page);
  } else if (image.bitsPerSample > 8) {
    m_rows = m_page->CreateIntegerSampleStream(m_rows);
  } else if (std::cmp_less(image.bitsPerSample, m_description.bitsPerComponent)) {
    m_rows = ZEB::MakeObject<TIFF::CUnpackStream>(m_rows, m_page);
  }
  m_storedRow.clear();
  if (!m_rows->IsValid()) return false;
  if (!hasWideIndices && std::cmp_not_equal(image.samplesPerPixel, m_description.components)) {
    // For 8-bit RGB with two extra samples and a width of 100, 500 bytes are read for 300
    // delivered. Describe gives pages with extra samples 8 or 16 bits, so their pixels fill whole
    // bytes.
    m_storedRow.resize(size_t{image.width} * image.samplesPerPixel * m_description.bitsPerComponent / 8);
  }
  return true;
}

void CCodecTIFF::OfferEncodedData(const CDescription& image) {
  // Fax data decode to 0 for black.
  const bool isFax = image.compression == TCompression::eCCITTT6 && m_invert;
  // JPEG data cannot say that their grey is turned over.
  if (!isFax && (!image.IsJPEG() || m_invert)) return;
  m_encodedData = m_page->GetCompressedStream();
  // Without a compressed stream the description is left alone and the page is read as rows.
  if (!m_encodedData) return;
  m_description.compression = isFax ? TImageCompression::eCCITTFax : TImageCompression::eDCT;
  m_description.colorTransform = image.photometric == TPhotometric::eYCbCr;
}

// Rows must be asked for in sequence, because the stream is simply read on; row 0 rewinds it,
// which allows another pass over the page.
bool CCodecTIFF::ReadRow(int row, std::span<uint8_t> buffer) {
  if (m_encodedData || (row == 0 && m_rows->Tell() != 0 && !m_rows->Reset())) return false;
  const std::span<uint8_t> stored = m_storedRow.empty() ? buffer : m_storedRow;
  if (m_rows->ReadBlock(stored) != stored.size()) return false;
  const bool hasIndices = m_page->GetDescription().photometric == TPhotometric::ePalette;
  if (hasIndices && HasAlpha(m_description.colorType)) {
    ExpandPalette(buffer);
  } else if (!m_storedRow.empty()) {
    SelectSamples(buffer);
  }
  // Comes last, when surplus samples are gone and the buffer has the layout that InvertColors
  // expects.
  if (m_invert) InvertColors(buffer);
  // The buffer is complete by now, even where a filled row makes the result false.
  return !m_page->IsFilledRow(static_cast<uint64_t>(row));
}

// The surplus samples are the last of each pixel.
void CCodecTIFF::SelectSamples(std::span<uint8_t> row) const {
  // Sizes are bytes per pixel. With 5 stored and 3 kept, pixel 2 is copied from offset 10 to
  // offset 6.
  const size_t size = row.size() / m_description.width;
  const size_t storedSize = m_storedRow.size() / m_description.width;
  for (int x = 0; x < m_description.width; ++x) std::copy_n(&m_storedRow[x * storedSize], size, &row[x * size]);
}

// Each stored pair becomes four bytes: {5, 128} turns into the red, green and blue of entry 5,
// followed by 128.
void CCodecTIFF::ExpandPalette(std::span<uint8_t> row) const {
  const CDescription& image = m_page->GetDescription();
  auto next = row.begin();
  for (size_t i = 0; i < m_storedRow.size(); i += 2) {
    for (size_t color = 0; color < kColors; ++color) *next++ = GetMapColor(image, m_storedRow[i], color);
    *next++ = m_storedRow[i + 1];
  }
}

void CCodecTIFF::InvertColors(std::span<uint8_t> row) const {
  if (!HasAlpha(m_description.colorType)) return Complement(row);
  const size_t sampleSize = m_description.bitsPerComponent / 8;
  // Only gray pages are inverted in reading, so a pixel with alpha has two samples. At 16 bits,
  // bytes 0 and 1 are complemented and the alpha in bytes 2 and 3 is kept.
  for (size_t gray = 0; gray < row.size(); gray += 2 * sampleSize) Complement(row.subspan(gray, sampleSize));
}

bool CCodecTIFF::HasTagText(TIFF::TTag tag, std::string_view text) const {
  const TIFF::CEntry* entry = m_page ? m_page->GetDictionary().FindEntry(tag) : nullptr;
  if (!entry || entry->type != TIFF::TFieldType::eASCII) return false;
  const std::vector<uint32_t> characters = m_page->GetValues(tag, entry->count);
  return std::string(characters.begin(), characters.end()).find(text) != std::string::npos;
}

bool CCodecTIFF::IsRadiograph() {
  // Tags and depth are checked first because they settle the matter without the histogram, which
  // is left to pages not compressed as JPEG or JPEG 2000.
  if (HasTagText(TIFF::TTag::eImageDescription, "DENTAL,DUERR") || HasTagText(TIFF::TTag::eArtist, "Ajat Image") ||
      (m_description.bitsPerComponent == 16 && m_description.components == 1)) {
    return true;
  }
  using enum TIFF::TCompression;
  const TIFF::TCompression compression = m_page ? m_page->GetDescription().compression : eMissing;
  return compression != eOldJPEG && compression != eJPEG && compression != eJPEG2000 && MatchesRadiographHistogram();
}

bool CCodecTIFF::OpenWriter() {
  m_document = ZEB::MakeObject<TIFF::CDocument>(m_output, m_errorContext, TIFF::CDocument::TMode::eWrite);
  return m_document->IsValid();
}

bool CCodecTIFF::BeginPage() {
  const CImageDescription& page = m_description;
  m_page = m_document->CreatePage();
  // A reference into the page: what the two Choose methods change below is what the page is
  // written with and what WriteRow consults.
  CDescription& image = m_page->GetDescription();
  image = {
      .width = static_cast<uint32_t>(page.width),
      .height = static_cast<uint32_t>(page.height),
      .samplesPerPixel = static_cast<uint32_t>(page.components),
      .bitsPerSample = static_cast<uint32_t>(page.bitsPerComponent),
      .photometric = kPhotometrics[static_cast<size_t>(page.colorType)],
      .subsampling = TIFF::kNoSubsampling,
      .planarConfiguration = TIFF::eChunky,
      .fillOrder = page.lsbFirst ? TIFF::eLsbFirst : TIFF::eMsbFirst,
      .quality = page.quality,
      .xResolution = page.resolutionX,
      .yResolution = page.resolutionY,
      .orientation = 1,
      .newSubfileType = TIFF::eOnePageOfMany,
      .pageNumber = std::array{static_cast<uint32_t>(m_pageCount), 0u},
  };
  // The compression depends on the final photometric and depth, so the colour model has to be
  // settled first.
  ChooseColorModel(image);
  ChooseCompression(image);
  m_rows = ZEB::MakeObject<ZEB::CBufferStream>();
  // The stream is attached while still empty; WriteRow fills it through m_rows before EndPage
  // writes the page.
  m_page->AttachPageData(m_rows, TIFF::CImage::TData::eRows);
  return image.IsConsistent();
}

void CCodecTIFF::ChooseColorModel(CDescription& image) {
  const CImageDescription& page = m_description;
  if (HasColorKey(page)) {
    image.photometric = TPhotometric::eRGB;
    image.samplesPerPixel = GetComponentCount(TColorType::eRGBAlpha);
    image.bitsPerSample = 8;
  }
  if (IsTransparent(page) && page.compression == TImageCompression::eDCT) {
    // JPEG gets no alpha: four samples become three, and WriteRow lays the pixels on an opaque
    // background to match.
    --image.samplesPerPixel;
    image.bitsPerSample = 8;
  } else if (IsTransparent(page)) {
    // Key pixels keep their full colour beside alpha 0, so their alpha cannot be declared as
    // premultiplied.
    const bool isAssociated = page.premultipliedAlpha && !HasColorKey(page);
    image.extraSamples = {isAssociated ? TIFF::eAssociatedAlpha : TIFF::eUnassociatedAlpha};
  } else if (page.colorType == TColorType::eIndexed) {
    image.colorMap = MakeColorMap(page);
    // A two-colour palette of pure black and white is declared as plain bilevel, which lets
    // ChooseCompression keep a fax method for it.
    if (page.bitsPerComponent != 1) return;
    if (std::ranges::equal(page.palette, kBlackAndWhite)) image.photometric = TPhotometric::eBlackIsZero;
    if (std::ranges::equal(page.palette, kWhiteAndBlack)) image.photometric = TPhotometric::eWhiteIsZero;
  }
}

void CCodecTIFF::ChooseCompression(CDescription& image) {
  using enum TCompression;
  constexpr TCompression kByWish[] = {eNone, eJPEG, eDeflate, eLZW, eCCITTHuffman, eCCITTT4, eCCITTT6, eNone, eNone};
  image.compression = kByWish[static_cast<size_t>(m_description.compression)];
  const bool isBilevel =
      image.bitsPerSample == 1 && image.samplesPerPixel == 1 && image.photometric != TPhotometric::ePalette;
  // Fax needs bilevel pages and JPEG needs 8-bit samples; a wish that does not fit, such as fax
  // for 8-bit gray, falls back to LZW.
  if ((image.IsFax() && !isBilevel) || (image.IsJPEG() && image.bitsPerSample != 8)) image.compression = eLZW;
  // Fax pages are stored with white as 0. WriteRow complements the rows to match the changed
  // photometric, so the picture stays the same.
  m_invert = image.IsFax() && image.photometric == TPhotometric::eBlackIsZero;
  if (m_invert) image.photometric = TPhotometric::eWhiteIsZero;
}

bool CCodecTIFF::WriteRow(int, std::span<const uint8_t> data) {
  const CDescription& image = m_page->GetDescription();
  // The sample count is 4, or 3 for JPEG, and so selects between alpha and white paper in
  // ExpandKeyedRow.
  if (HasColorKey(m_description)) return m_rows->WriteAll(ExpandKeyedRow(data, m_description, image.samplesPerPixel));
  if (IsTransparent(m_description) && image.IsJPEG()) return m_rows->WriteAll(FlattenRow(data, m_description));

  std::vector<uint8_t> row(data.begin(), data.end());
  if (m_invert) Complement(row);
  if (image.bitsPerSample == 16) {  // The file is little-endian.
    // Rows arrive with the high byte first: 0x12 0x34 is stored as 0x34 0x12.
    for (size_t i = 0; i < row.size(); i += 2) std::swap(row[i], row[i + 1]);
  }
  return m_rows->WriteAll(row);
}

bool CCodecTIFF::EndPage() { return m_page->Write(); }

bool CCodecTIFF::CloseFormat() {
  // The converted pair is released too, so a later Probe of the same stream converts it anew.
  m_rows = m_encodedData = m_converted = m_convertedSource = nullptr;
  m_page = nullptr;
  m_document = nullptr;
  return true;
}

}  // namespace PDF
