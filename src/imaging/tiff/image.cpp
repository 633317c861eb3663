// SPDX-License-Identifier: Apache-2.0
#include "imaging/tiff/image.h"

#include <algorithm>
#include <bit>

#include "base/checked_size.h"
#include "base/trace.h"
#include "imaging/sample_rows.h"
#include "imaging/tiff/document.h"
#include "imaging/tiff/jpeg_copier.h"
#include "imaging/tiff/jpeg_extractor.h"
#include "streams/filters/dct.h"
#include "streams/filters/exif.h"

// The description of an image, and how it is taken from the tags.
namespace TIFF {
namespace {

// Turns the tags of a directory into a CDescription and mends tags that contradict each other.
// CImage::Read runs the steps in a fixed order: sample layout, colour model, placement, strips or
// tiles, and compression last, because that step may open the image data located just before. Read
// fails where a step cannot go on, but its success does not mean that the description is usable:
// IsValid decides that, through IsConsistent and the presence of strips or tiles. Later steps rely
// on what earlier ones have corrected, the number of samples above all.
constexpr std::string_view kComponent = "CImage::Read";
constexpr size_t kMaxExtraSamples = 32;
constexpr size_t kMaxSubIFDs = 20;
// Bounds the colour map, which has three values for each of 2^depth indices: 196608 at 16 bits.
constexpr uint32_t kMaxIndexDepth = 16;
constexpr uint32_t kColorSamples = 3;
constexpr uint32_t kInkCount = 4;

bool FitsColorModel(const CDescription& image) {
  // Signed and 64 bits wide, so that more extra samples than samples give a negative count, which
  // matches no colour model, rather than wrapping round.
  const int64_t colors = int64_t{image.samplesPerPixel} - std::ssize(image.extraSamples);
  switch (image.photometric) {
    case TPhotometric::eWhiteIsZero:
    case TPhotometric::eBlackIsZero:
      return colors == 1;
    case TPhotometric::ePalette:
      return colors == 1 && image.bitsPerSample <= kMaxIndexDepth;
    case TPhotometric::eRGB:
      return colors == kColorSamples;
    case TPhotometric::eTransparencyMask:
      return image.bitsPerSample == 1 && image.samplesPerPixel == 1;
    case TPhotometric::eSeparated:
      // The number of inks is left open.
      return true;
    case TPhotometric::eYCbCr:
    case TPhotometric::eCIELab:
      return image.bitsPerSample == 8 && colors == kColorSamples;
  }
  // Reached by values that the enumeration does not name, since the tag's number is converted
  // unchecked.
  return false;
}

// A missing compression is in none of these groups, so an image is consistent only once
// RepairCompression has replaced it.
bool FitsCompression(const CDescription& image) {
  using enum TCompression;
  constexpr TCompression kForAnyDepth[] = {eNone, eLZW, eDeflate, ePackBits, eOldDeflate, eJPEG2000};
  if (image.IsFax() || image.compression == eJBIG2) return image.bitsPerSample == 1;
  return image.IsJPEG() ? image.bitsPerSample == 8 : std::ranges::count(kForAnyDepth, image.compression) != 0;
}

std::array<uint32_t, 2> ToPair(std::vector<uint32_t> values) {
  // Pads a missing value with 0 and drops those after the second.
  values.resize(2);
  return {values[0], values[1]};
}

}  // namespace

bool CDescription::IsConsistent() const {
  // A row size of 0 stands for a size that could not be computed as well as for an empty row;
  // either makes the image inconsistent.
  return height != 0 && GetPixelRowSize() != 0 && FitsColorModel(*this) && FitsCompression(*this);
}

size_t CDescription::GetPixelRowSize() const {
  return ZEB::CheckedRowBytes(width, samplesPerPixel, bitsPerSample).value_or(0);
}

// For plain samples this is a row of one plane or of whole pixels. Subsampled data units are
// counted instead: 5 columns at 2 x 2 need 3 units of 4 + 2 bytes, 18 in all. The bit depth plays
// no part there, as FitsColorModel admits YCbCr with 8 bits alone. Factors of 0, separate planes
// and extra samples are not handled with subsampling and give 0.
size_t CDescription::GetStoredRowSize(uint32_t columns) const {
  if (!HasDataUnits() || subsampling == kNoSubsampling) {
    return ZEB::CheckedRowBytes(columns, IsPlanar() ? 1 : samplesPerPixel, bitsPerSample).value_or(0);
  }
  constexpr uint64_t kChromaSamples = 2;
  const auto [horizontal, vertical] = subsampling;
  if (horizontal == 0 || vertical == 0 || IsPlanar() || !extraSamples.empty()) return 0;
  const uint64_t unitSize = uint64_t{horizontal} * vertical + kChromaSamples;
  return ZEB::CheckedAllocationSize(PDF::DivideRoundingUp(columns, horizontal), unitSize).value_or(0);
}

ZEB::CCCITTFaxParameters CDescription::GetFaxParameters() const {
  constexpr double kStandardFaxResolution = 150;
  const bool isT4 = compression == TCompression::eCCITTT4;
  // Two-dimensional T.4 data take a group size of 4 above 150 dots per inch, else 2;
  // one-dimensional data end up with 0 and T.6 with -1. The resolution must already be in dots per
  // inch, as ReadPlacement leaves it.
  const int groupSize = yResolution > kStandardFaxResolution ? 4 : 2;
  const int t4K = isT4 && (t4Options & eTwoDimensional) ? groupSize : 0;
  return {
      .k = compression == TCompression::eCCITTT6 ? -1 : t4K,
      .columns = static_cast<int32_t>(GetStoredWidth()),
      .rows = static_cast<int32_t>(tiles.empty() ? height : tileLength),
      .blackIs1 = true,
      .byteAlignedRows = compression == TCompression::eCCITTHuffman || (isT4 && (t4Options & eFillBits)),
      .endOfLine = isT4,
      .endOfBlock = false,
  };
}

CImage::CImage(CDocument& document) : m_document(document), m_dictionary(document.GetErrorContext()) {}

bool CImage::IsValid() const {
  // One of the two lists is enough; ReadStripsOrTiles never fills both.
  return m_description.IsConsistent() && !(m_description.strips.empty() && m_description.tiles.empty());
}

std::vector<uint32_t> CImage::GetValues(TTag tag, size_t limit) const {
  // A document being written has no input, so its tags read as missing.
  return m_document.GetInput() ? m_dictionary.GetValues(tag, *m_document.GetInput(), limit) : std::vector<uint32_t>();
}

uint32_t CImage::GetValue(TTag tag) const {
  // A stored 0 and a missing tag look the same here. Where the difference matters, the code asks
  // FindEntry.
  const std::vector<uint32_t> values = GetValues(tag, 1);
  return values.empty() ? 0 : values.front();
}

bool CImage::Read(uint32_t offset) {
  if (!m_document.GetInput() || !m_dictionary.Read(*m_document.GetInput(), offset)) return false;
  ReadSampleLayout();
  if (!RepairColorModel()) return false;
  // Waits for the colour model, which may change the number of samples. With a single sample the
  // tag is ignored, as there is nothing to separate.
  if (m_description.samplesPerPixel > 1) m_description.planarConfiguration = GetValue(TTag::ePlanarConfiguration);
  ReadPlacement();
  ReadStripsOrTiles();
  return RepairCompression();
}

void CImage::ReadSampleLayout() {
  CDescription& image = m_description;
  image.width = GetValue(TTag::eImageWidth);
  image.height = GetValue(TTag::eImageLength);
  // A missing count or depth reads as 0 and becomes 1, so later divisions and shifts do not meet a
  // 0. Only the first depth is read, and it stands for all samples.
  image.samplesPerPixel = std::max(GetValue(TTag::eSamplesPerPixel), 1u);
  image.bitsPerSample = std::max(GetValue(TTag::eBitsPerSample), 1u);
  image.photometric = TPhotometric{GetValue(TTag::ePhotometric)};
  image.compression = TCompression{GetValue(TTag::eCompression)};
  image.extraSamples = GetValues(TTag::eExtraSamples, kMaxExtraSamples);
  image.fillOrder = GetValue(TTag::eFillOrder);
  image.predictor = GetValue(TTag::ePredictor);
  image.sampleFormat = GetValue(TTag::eSampleFormat);
  if (image.compression == TCompression::eCCITTT4) image.t4Options = GetValue(TTag::eT4Options);
  if (image.compression == TCompression::eCCITTT6) image.t6Options = GetValue(TTag::eT6Options);
  // Asking for three values exposes a tag that has more than two; unless there are exactly two,
  // the default of 2 x 2 stays.
  if (const auto factors = GetValues(TTag::eYCbCrSubSampling, 3); factors.size() == 2) {
    image.subsampling = {factors[0], factors[1]};
  }
}

bool CImage::RepairColorModel() {
  // The tag's own value is kept, so an image that RepairGray turns into RGB skips RepairRGB. It
  // has three samples and no extra ones, which leaves nothing to do there.
  const TPhotometric photometric = m_description.photometric;
  if (photometric == TPhotometric::eWhiteIsZero || photometric == TPhotometric::eBlackIsZero) RepairGray();
  if (photometric == TPhotometric::eRGB) RepairRGB();
  if (photometric == TPhotometric::eTransparencyMask) m_description.bitsPerSample = m_description.samplesPerPixel = 1;
  return photometric != TPhotometric::ePalette || ReadColorMap();
}

void CImage::RepairGray() {
  if (m_description.samplesPerPixel == kColorSamples && m_description.extraSamples.empty()) {
    ZEB::TraceDebug(kComponent, "Wrong photometric tag. Should be RGB.");
    m_description.photometric = TPhotometric::eRGB;
    // The entry in memory is replaced too, so that the dictionary agrees with the description.
    AddShort(TTag::ePhotometric, static_cast<uint32_t>(TPhotometric::eRGB));
  } else if (m_description.bitsPerSample == 1) {
    m_description.samplesPerPixel = 1;
  }
}

// A count of samples that leaves out the colours is taken to count the extra samples alone. Otherwise the extra
// samples are what the colours leave; an image with fewer samples than colours, or more extra samples than the
// description holds, stays inconsistent.
void CImage::RepairRGB() {
  // A reference, so the sum below changes the description. One sample with one extra sample
  // becomes 4 samples; 4 samples with none listed gain one unspecified extra; 3 samples with one
  // listed lose it.
  uint32_t& samples = m_description.samplesPerPixel;
  if (samples == m_description.extraSamples.size()) {
    samples += kColorSamples;
  } else if (samples >= kColorSamples && samples - kColorSamples <= kMaxExtraSamples) {
    m_description.extraSamples.resize(samples - kColorSamples, eUnspecifiedSample);
  }
}

bool CImage::ReadColorMap() {
  if (m_description.bitsPerSample > kMaxIndexDepth) return false;
  const size_t entries = size_t{1} << m_description.bitsPerSample;
  std::vector<uint32_t>& map = m_description.colorMap;
  map = GetValues(TTag::eColorMap, kColorSamples * entries);
  // A short map is filled up with zeros, so that an index of the given depth finds its three
  // values: 4 bits make 16 entries and 48 values.
  map.resize(kColorSamples * entries);
  if (!m_dictionary.FindEntry(TTag::eColorMap)) {
    ZEB::TraceDebug("TIFF::CDictionary", "Missing color map tag");
    for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint32_t>(i % entries);
  }
  return true;
}

void CImage::ReadPlacement() {
  const double scale = GetValue(TTag::eResolutionUnit) == eCentimetre ? ZEB::kCentimetersPerInch : 1;
  const auto measure = [&](TTag tag) { return m_dictionary.GetRational(tag, *m_document.GetInput()) * scale; };
  CDescription& image = m_description;
  // Dots per centimetre times centimetres per inch: 100 become 254 dots per inch. A missing tag
  // leaves 0.
  image.xResolution = measure(TTag::eXResolution);
  image.yResolution = measure(TTag::eYResolution);
  image.xPosition = measure(TTag::eXPosition);
  image.yPosition = measure(TTag::eYPosition);
  image.orientation = GetValue(TTag::eOrientation);
  image.newSubfileType = GetValue(TTag::eNewSubfileType);
  // Stays empty without the tag, because a pair of zeros could also be a stored page number.
  if (m_dictionary.FindEntry(TTag::ePageNumber)) image.pageNumber = ToPair(GetValues(TTag::ePageNumber, 2));
  image.imageLayer = ToPair(GetValues(TTag::eImageLayer, 2));
  image.subIFDs = GetValues(TTag::eSubIFDs, kMaxSubIFDs);
}

std::vector<CExtent> CImage::ReadExtents(TTag offsetsTag, TTag sizesTag) const {
  const std::vector<uint32_t> offsets = GetValues(offsetsTag, SIZE_MAX);
  // Limited to the number of offsets, so that offsets[i] exists for every size. Offsets without a
  // size are dropped: 5 offsets and 3 sizes make 3 extents.
  const std::vector<uint32_t> sizes = GetValues(sizesTag, offsets.size());
  std::vector<CExtent> extents(sizes.size());
  for (size_t i = 0; i < extents.size(); ++i) extents[i] = {offsets[i], sizes[i]};
  return extents;
}

void CImage::ReadStripsOrTiles() {
  CDescription& image = m_description;
  // Read even for a tiled image, because its tiles may be listed under the strip tags. The strips
  // are cleared afterwards, since the rest of the code tells the two layouts apart by whether
  // `tiles` is empty.
  image.strips = ReadExtents(TTag::eStripOffsets, TTag::eStripByteCounts);
  const uint32_t tileWidth = GetValue(TTag::eTileWidth);
  const uint32_t tileLength = GetValue(TTag::eTileLength);
  if (tileWidth != 0 && tileLength != 0) {
    image.tileWidth = tileWidth;
    image.tileLength = tileLength;
    image.tiles = ReadExtents(TTag::eTileOffsets, TTag::eTileByteCounts);
    if (image.tiles.empty()) image.tiles = image.strips;
    image.strips.clear();
  }

  // The tag counts only when there are several pieces. Otherwise, or when it is missing, the rows
  // are derived: 12 strips in 3 planes are 4 per plane, so a height of 100 gives 25 rows. At least
  // one strip is assumed, which avoids a division by 0.
  uint32_t rows = image.strips.size() > 1 || image.tiles.size() > 1 ? GetValue(TTag::eRowsPerStrip) : 0;
  if (rows == 0) {
    const size_t stripsPerPlane = image.strips.size() / (image.IsPlanar() ? image.samplesPerPixel : 1);
    rows = image.tiles.empty() ? PDF::DivideRoundingUp<uint32_t>(image.height, std::max<size_t>(stripsPerPlane, 1))
                               : tileLength;
  }
  // The tag may exceed the image, as its TIFF default of 2^32 - 1 does.
  image.rowsPerStrip = std::min(rows, image.height);
}

bool CImage::RepairCompression() {
  CDescription& image = m_description;
  if (image.compression == TCompression::eMissing) {
    ZEB::TraceDebug(kComponent, "Missing compression tag");
    image.compression = TCompression::eNone;
  }
  if (image.compression == TCompression::eJPEG2000 && image.photometric != TPhotometric::ePalette) {
    // A depth of 12 becomes 16, and 3 becomes 4. Palette images keep theirs, because the size of
    // the colour map was taken from it.
    image.bitsPerSample = std::bit_ceil(std::min(image.bitsPerSample, 16u));  // As its decoder delivers them.
  }
  if (image.compression == TCompression::eOldJPEG && image.samplesPerPixel == kColorSamples) {
    if (!LearnOldJPEGTransform()) return false;
  }
  // Grey JPEG data of the old kind are a JFIF stream, in which black is zero. Those of the new kind keep the polarity
  // that the tag gives them (TIFF 6.0, section 3), as libtiff writes and reads them.
  if (image.compression == TCompression::eOldJPEG && image.photometric == TPhotometric::eWhiteIsZero) {
    ZEB::TraceDebug(kComponent, "Wrong photometric tag. Should be black_is_zero.");
    image.photometric = TPhotometric::eBlackIsZero;
  }
  // The dictionary has to be asked, as the description already holds 1 for a missing tag.
  if (image.compression == TCompression::eJPEG && !m_dictionary.FindEntry(TTag::eSamplesPerPixel)) {
    LearnJPEGColorModel();
  }
  return true;
}

// The copy is made only for the colour transform that its markers give; data it cannot copy are its decoder's concern.
bool CImage::LearnOldJPEGTransform() {
  const ZEB::CStreamPtr jpeg = CJPEGExtractor(*this).GetJPEGStream();
  if (!jpeg) return false;
  CJPEGCopier copier;
  copier.CopyToMemory(jpeg);
  // The transform is known only after the copy has passed the markers. YCbCr here does not lead to
  // data units, because HasDataUnits leaves JPEG to its decoder.
  if (copier.colorTransform != 0) m_description.photometric = TPhotometric::eYCbCr;
  return true;
}

void CImage::LearnJPEGColorModel() {
  // Without a single extent to look into, the description stays as the tags left it.
  const std::optional<CExtent> data = GetOnlyExtent();
  if (!data) return;
  const ZEB::CStreamPtr decoder = CreateDCTDecoder(OpenExtent(*data), GetTagStream(TTag::eJPEGTables));
  const uint32_t components = ZEB::DynamicCast<ZEB::CDCTDecodeFilter>(decoder)->GetParameters().components;
  TPhotometric& photometric = m_description.photometric;
  if (components == 1) {
    // The component count narrows the choice, and the tag keeps its say where it fits: one
    // component may stay white-is-zero, three may stay YCbCr.
    if (photometric != TPhotometric::eWhiteIsZero) photometric = TPhotometric::eBlackIsZero;
  } else if (components == kColorSamples) {
    if (photometric != TPhotometric::eYCbCr) photometric = TPhotometric::eRGB;
  } else if (components == kInkCount) {
    photometric = TPhotometric::eSeparated;
  } else {
    // Other counts, such as 2, change neither the colour model nor the number of samples.
    return;
  }
  m_description.samplesPerPixel = components;
}

}  // namespace TIFF
