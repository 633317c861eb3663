// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <utility>

#include "imaging/sample_rows.h"
#include "imaging/tiff/conversions.h"
#include "imaging/tiff/document.h"
#include "imaging/tiff/filters.h"
#include "imaging/tiff/image.h"
#include "imaging/tiff/jpeg_copier.h"
#include "imaging/tiff/pack_bits.h"
#include "streams/buffer_stream.h"
#include "streams/embedded_stream.h"
#include "streams/filters/dct.h"
#include "streams/filters/flate.h"
#include "streams/filters/jbig2.h"
#include "streams/filters/jpx.h"
#include "streams/filters/lzw.h"

// How an image is written: its data, the values that do not fit into their entries, its directory.
namespace TIFF {
namespace {

using ZEB::CStreamPtr;
using ZEB::MakeObject;

// Writes the data of an image first and its directory last, since the directory holds positions
// that are known only once the data are out. Callers either attach one source with AttachPageData
// or pass strips in order to WriteStrip, and then call Write, which goes through WriteJPEG or
// WriteStrips. Both change m_description on the way, for instance its compression, photometric
// value and strips. The methods that add entries read it afterwards, so they must not run before
// the data are written.
constexpr int kThoroughDeflateQuality = 60;
constexpr uint32_t kProcessInks = 1;
constexpr uint32_t kBaselineProcess = 1;
constexpr uint32_t kCositedChroma = 2;

// Describes one strip as a JPEG 2000 image of its own, which is why the height is the number of
// rows in the strip and not that of the image.
ZEB::CJPXParameters DescribeForJPX(const CDescription& image, uint32_t rows) {
  using enum ZEB::TJPXColorSpace;
  // Indexed by the numeric photometric value, so the order must follow that enumeration: 2 gives
  // RGB, 5 gives CMYK and 8 gives Lab. There are entries for 0 to 8.
  constexpr ZEB::TJPXColorSpace kByPhotometric[] = {Gray, Gray, RGB, RGB, Gray, CMYK, YCbCr, Gray, Lab};
  return {
      .xResolution = image.xResolution,
      .yResolution = image.yResolution,
      .width = image.width,
      .height = rows,
      .bitsPerComponent = image.bitsPerSample,
      .components = image.samplesPerPixel,
      .colorSpace = kByPhotometric[static_cast<size_t>(image.photometric)],
      .quality = image.quality,
  };
}

// Stops with false at the first short read or failed write. Rows beyond count stay unread, and an
// encoder used as target still has to be finished by the caller.
bool CopyRows(ZEB::IByteStream& source, ZEB::IByteStream& target, size_t rowSize, uint64_t count) {
  std::vector<uint8_t> row(rowSize);
  for (; count > 0; --count) {
    if (source.ReadBlock(row) != rowSize || !target.WriteAll(row)) return false;
  }
  return true;
}

// The projection may be a lambda or a pointer to a member, as in Collect(strips,
// &CExtent::offset), because the ranges algorithm invokes both alike.
template <typename Record, typename Projection>
std::vector<uint32_t> Collect(const std::vector<Record>& records, Projection projection) {
  std::vector<uint32_t> values(records.size());
  std::ranges::transform(records, values.begin(), projection);
  return values;
}

}  // namespace

// Dereferences the output without a check, so Write, WriteStrip and AddStreamTag test that there
// is one before they use it.
ZEB::CBufferedOutputStream& CImage::GetOutput() const { return *m_document.GetOutput(); }

// Only remembers the source, replacing an earlier one; nothing is read until Write. The second
// argument tells whether the source yields rows to encode or data that are already compressed.
void CImage::AttachPageData(CStreamPtr source, TData data) {
  m_source = std::move(source);
  m_sourceData = data;
}

// Each byte of the stream becomes one value of the entry. Long lists of values go to the output at
// once, hence the check for a failed write at the end.
bool CImage::AddStreamTag(TTag tag, TFieldType type, const CStreamPtr& data) {
  const std::optional<std::vector<uint8_t>> bytes = ZEB::ReadAll(data);
  if (!bytes || !m_document.GetOutput()) return false;
  AddEntries(tag, type, std::vector<uint32_t>(bytes->begin(), bytes->end()));
  return !GetOutput().HasWriteFailed();
}

bool CImage::Write() {
  if (!m_document.GetOutput() || !m_description.IsConsistent()) return false;
  // A directory with an offset has been written already, so a repeated call succeeds without
  // writing anything again.
  if (m_dictionary.GetOffset() != 0) return true;
  if (m_description.photometric == TPhotometric::ePalette) {
    // Three channels with one value for each possible index: 8 bits per sample give 3 << 8 = 768
    // values, 4 bits give 48. A shorter map is filled up with zeros and a longer one is cut.
    m_description.colorMap.resize(size_t{3} << m_description.bitsPerSample);
  }
  // WriteStrip may have changed JPEG to LZW by now, in which case the image takes the path through
  // WriteStrips.
  if (!(m_description.IsJPEG() ? WriteJPEG() : WriteStrips())) return false;
  AddPlacementEntries();
  return m_dictionary.Write(GetOutput());
}

bool CImage::WriteStrips() {
  // Without an attached source the strips have already been written by earlier calls of
  // WriteStrip, and only the entries remain.
  if (m_source && !WriteStrip(m_source, m_sourceData)) return false;
  AddSampleEntries();
  AddCodingEntries();
  AddStripEntries();
  if (m_description.HasDataUnits() && m_description.subsampling != CSubsampling()) AddSubsamplingEntry();
  return true;
}

// Writes the next strip in order and records its extent. The first call fixes the number of
// strips, and calls beyond that number fail.
bool CImage::WriteStrip(const CStreamPtr& source, TData data) {
  CDescription& image = m_description;
  if (!source || !m_document.GetOutput() || !image.IsConsistent()) return false;
  if (image.strips.empty()) {
    // No stated strip height means one strip for the whole image. Otherwise a height of 1000 with
    // 300 rows per strip makes 4 strips.
    if (image.rowsPerStrip == 0) image.rowsPerStrip = image.height;
    image.strips.resize(PDF::DivideRoundingUp(image.height, image.rowsPerStrip));
  }
  if (m_nextStrip >= image.strips.size()) return false;
  // A JPEG image in one strip is only attached here. WriteJPEG writes it later, because its
  // entries depend on what is found in the finished JPEG data.
  if (image.IsJPEG() && image.strips.size() == 1) {
    AttachPageData(source, data);
    return true;
  }
  // WriteJPEG takes a single source, so a JPEG image that comes in several strips is compressed
  // with LZW instead. From the next strip on this condition is false.
  if (image.IsJPEG()) image.compression = TCompression::eLZW;

  // Aligning comes before the position is taken, so that the recorded offset points at the data
  // and not at the padding.
  AlignToWord(GetOutput());
  const int64_t start = GetOutput().Tell();
  // The last strip may be shorter: with height 1000 and 300 rows per strip, strip 3 gets min(300,
  // 1000 - 900) = 100 rows.
  const uint32_t rows = std::min<uint64_t>(image.rowsPerStrip, image.height - m_nextStrip * image.rowsPerStrip);
  if (!source->Reset() || !(data == TData::eRows ? EncodeStrip(source, rows) : GetOutput().CopyFrom(source))) {
    return false;
  }
  // The index moves on only after success, so a failed strip does not count as written.
  image.strips[m_nextStrip++] = {static_cast<uint32_t>(start), static_cast<uint32_t>(GetOutput().Tell() - start)};
  return true;
}

// The chain is built from its far end: first the output, then the encoder, then the predictor.
// Rows pass through it the other way, so differences are taken before compression.
bool CImage::EncodeStrip(const CStreamPtr& source, uint32_t rows) {
  const CDescription& image = m_description;
  const size_t rowSize = image.GetStoredRowSize(image.width);
  if (rowSize == 0) return false;
  CStreamPtr target = MakeObject<ZEB::CEmbeddedStream>(m_document.GetOutput(), GetOutput().Tell(), 0);
  const ZEB::CObjectPtr<ZEB::CEncodeFilter> encoder = CreateStripEncoder(target, rows);
  if (encoder) target = encoder;
  const bool allowsPredictor = image.compression == TCompression::eLZW || image.compression == TCompression::eDeflate ||
                               image.compression == TCompression::eOldDeflate;
  if (allowsPredictor && image.predictor == eHorizontalDifferences) {
    target = MakeObject<CPredictorEncodeFilter>(this, target);
  }
  // A stored row may cover several lines of the image: if it covers 2, then 101 lines make 51
  // stored rows. The encoder is finished only after all rows are copied, since it may still hold
  // back data.
  return CopyRows(*source, *target, rowSize, PDF::DivideRoundingUp(rows, image.GetStoredRowHeight())) &&
         (!encoder || encoder->Finish());
}

// A null result means that no encoder is needed, and EncodeStrip then writes the rows as they are.
ZEB::CObjectPtr<ZEB::CEncodeFilter> CImage::CreateStripEncoder(const CStreamPtr& target, uint32_t rows) const {
  const CDescription& image = m_description;
  ZEB::IErrorContext* errors = m_document.GetErrorContext();
  if (image.IsFax()) {
    ZEB::CCCITTFaxParameters parameters = image.GetFaxParameters();
    parameters.endOfBlock = image.compression != TCompression::eCCITTHuffman;
    // The fax encoder reverses the bits by itself, whereas CreateStripDecoder puts a separate
    // filter in front of the decoder. AddCodingEntries relies on this when it decides whether to
    // state the fill order.
    parameters.reversedBitOrder = image.fillOrder == eLsbFirst;
    return MakeObject<ZEB::CCCITTFaxEncodeFilter>(target, parameters, errors);
  }
  switch (image.compression) {
    case TCompression::eLZW:
      return MakeObject<ZEB::CLZWEncodeFilter>(target);
    case TCompression::eDeflate:
    case TCompression::eOldDeflate:
      // Quality 59 still gives fast compression, 60 the default level.
      return MakeObject<ZEB::CFlateEncodeFilter>(
          target, errors, ZEB::FlateFormat::Zlib,
          image.quality < kThoroughDeflateQuality ? ZEB::FlateLevel::Fast : ZEB::FlateLevel::Default);
    case TCompression::ePackBits:
      // The filter needs the row size because TIFF packs each row separately, with no run crossing
      // into the next.
      return MakeObject<CPackBitsEncodeFilter>(target, image.GetStoredRowSize(image.width));
    case TCompression::eJPEG2000:
      return MakeObject<ZEB::CJPXEncodeFilter>(target, DescribeForJPX(image, rows), errors);
    case TCompression::eJBIG2:
      return MakeObject<ZEB::CJBIG2EncodeFilter>(
          target, ZEB::CJBIG2Parameters{{}, image.width, rows, image.xResolution, image.yResolution}, errors);
    default:
      return {};
  }
}

bool CImage::WriteJPEG() {
  if (!m_source || !m_source->Reset()) return false;
  AlignToWord(GetOutput());
  CJPEGCopier jpeg;
  // Rows are first encoded in memory. Both kinds of source then pass through the same copier,
  // which reports where the parts of the JPEG data lie in the output.
  const CStreamPtr data = m_sourceData == TData::eRows ? EncodeJPEG(PrepareJPEGSource()) : m_source;
  // Data without components or scan data are refused here; the code below takes the first
  // component and divides by the number of strips.
  if (!jpeg.Copy(GetOutput(), data) || jpeg.components.empty() || jpeg.strips.empty()) return false;

  CDescription& image = m_description;
  // The JPEG frame overrides what the description said before, so that the entries agree with the
  // data actually written.
  image.width = jpeg.width;
  image.height = jpeg.height;
  image.bitsPerSample = jpeg.precision;
  image.samplesPerPixel = static_cast<uint32_t>(jpeg.components.size());
  image.subsampling = jpeg.components.front().sampling;
  // Finished data carry no photometric value of their own, so it is chosen by the number of
  // components: 1 gives black for zero, 3 gives YCbCr, any other number gives separated inks. For
  // encoded rows the value has been set already.
  if (m_sourceData == TData::eCompressed) {
    const TPhotometric colorModel = image.samplesPerPixel == 3 ? TPhotometric::eYCbCr : TPhotometric::eSeparated;
    image.photometric = image.samplesPerPixel == 1 ? TPhotometric::eBlackIsZero : colorModel;
  }
  AddSampleEntries();
  if (image.compression == TCompression::eOldJPEG) AddOldJPEGEntries(jpeg);
  // Old-style JPEG lists each run of entropy-coded data as a strip and reaches the tables through
  // other entries. The newer form has one strip that holds the whole stream.
  image.strips = image.compression == TCompression::eOldJPEG ? jpeg.strips : std::vector{jpeg.whole};
  image.rowsPerStrip = static_cast<uint32_t>(image.height / image.strips.size());
  AddStripEntries();
  if (image.photometric == TPhotometric::eYCbCr) {
    m_dictionary.SetRationals(TTag::eYCbCrCoefficients, GetOutput(), kDefaultLumaCoefficients);
    AddSubsamplingEntry();
    AddShort(TTag::eYCbCrPositioning, kCositedChroma);
  }
  return true;
}

// JPEG has neither a palette nor white for zero.
CStreamPtr CImage::PrepareJPEGSource() {
  CStreamPtr rows = m_source;
  if (m_description.photometric == TPhotometric::eWhiteIsZero) {
    rows = MakeObject<CInvertFilter>(rows);
    // The photometric value changes along with the samples, because AddSampleEntries writes it
    // later.
    m_description.photometric = TPhotometric::eBlackIsZero;
  } else if (m_description.photometric == TPhotometric::ePalette) {
    rows = MakeObject<CIndexDecodeFilter>(rows, this);
    m_description.photometric = TPhotometric::eRGB;
    // Each index has become three colour samples, and EncodeJPEG computes its component count and
    // row size from these fields.
    m_description.samplesPerPixel = 3;
    m_description.extraSamples.clear();
  }
  return rows;
}

// Returns the JPEG data in memory, or null if a row or the end could not be encoded. Images that
// are neither plain grey, RGB nor YCbCr, or that have extra samples, are encoded without a colour
// transform.
CStreamPtr CImage::EncodeJPEG(const CStreamPtr& rows) {
  CDescription& image = m_description;
  ZEB::CDCTParameters parameters{.width = image.width,
                                 .height = image.height,
                                 .components = image.samplesPerPixel,
                                 .colorTransform = ZEB::CDCTParameters::kNoTransform,
                                 .quality = image.quality};
  if (image.photometric == TPhotometric::eBlackIsZero && image.samplesPerPixel == 1) {
    parameters.colorSpace = ZEB::JpegColorSpace::Gray;
  } else if (image.extraSamples.empty() &&
             (image.photometric == TPhotometric::eRGB || image.photometric == TPhotometric::eYCbCr)) {
    // Reads the old photometric value and replaces it in one step: RGB rows are stored as YCbCr,
    // and the entry has to say so.
    const bool isRGB = std::exchange(image.photometric, TPhotometric::eYCbCr) == TPhotometric::eRGB;
    parameters.colorSpace = isRGB ? ZEB::JpegColorSpace::RGB : ZEB::JpegColorSpace::YCbCr;
    parameters.colorTransform = ZEB::CDCTParameters::kYCbCrTransform;
  }
  const CStreamPtr data = MakeObject<ZEB::CBufferStream>();
  const auto encoder = MakeObject<ZEB::CDCTEncodeFilter>(data, parameters, m_document.GetErrorContext());
  return CopyRows(*rows, *encoder, image.GetPixelRowSize(), image.height) && encoder->Finish() ? data : nullptr;
}

void CImage::AddEntries(TTag tag, TFieldType type, std::span<const uint32_t> values) {
  m_dictionary.SetValues(tag, type, GetOutput(), values);
}

void CImage::AddSampleEntries() {
  const CDescription& image = m_description;
  // Zero stands for a value that was not stated, and no entry is written for it.
  if (image.planarConfiguration != 0) AddShort(TTag::ePlanarConfiguration, image.planarConfiguration);
  AddShort(TTag::ePhotometric, static_cast<uint32_t>(image.photometric));
  if (image.photometric == TPhotometric::eSeparated) AddShort(TTag::eInkSet, kProcessInks);
  if (image.photometric == TPhotometric::ePalette) AddEntries(TTag::eColorMap, TFieldType::eShort, image.colorMap);
  AddShort(TTag::eCompression, static_cast<uint32_t>(image.compression));
  AddLong(TTag::eImageWidth, image.width);
  AddLong(TTag::eImageLength, image.height);
  AddShort(TTag::eSamplesPerPixel, image.samplesPerPixel);
  // The entry has one value per sample, so three samples of 8 bits give 8, 8, 8.
  AddEntries(TTag::eBitsPerSample, TFieldType::eShort, std::vector(image.samplesPerPixel, image.bitsPerSample));
  if (!image.extraSamples.empty()) AddEntries(TTag::eExtraSamples, TFieldType::eShort, image.extraSamples);
}

void CImage::AddCodingEntries() {
  const CDescription& image = m_description;
  if (image.predictor != 0) AddShort(TTag::ePredictor, image.predictor);
  // Only the fax encoder follows the fill order, but finished data are in it whatever their compression.
  const bool isReversedAlready = m_source && m_sourceData == TData::eCompressed && image.fillOrder == eLsbFirst;
  // LZW, Deflate and the other encoders write in normal bit order whatever the description says,
  // so for their output the entry would be wrong and is left out.
  if (image.fillOrder != 0 && (image.IsFax() || isReversedAlready)) AddShort(TTag::eFillOrder, image.fillOrder);
  if (image.compression == TCompression::eCCITTT6 && image.t6Options != 0) {
    AddLong(TTag::eT6Options, image.t6Options);
  } else if (image.IsFax() && image.t4Options != 0) {
    AddLong(TTag::eT4Options, image.t4Options);
  }
}

void CImage::AddOldJPEGEntries(const CJPEGCopier& jpeg) {
  const auto addTables = [&](TTag tag, const CJPEGCopier::TPositions& positions, auto number) {
    // Turns the table number of a component into the position of that table. With positions 200
    // and 269 and table numbers 0, 1, 1 the entry becomes 200, 269, 269; CJPEGExtractor::CTables
    // turns such a list back into numbers.
    const auto positionOf = [&](const CJPEGCopier::CComponent& component) { return positions[component.*number]; };
    AddEntries(tag, TFieldType::eLong, Collect(jpeg.components, positionOf));
  };
  AddShort(TTag::eJPEGProc, kBaselineProcess);
  AddLong(TTag::eJPEGInterchangeFormat, jpeg.whole.offset);
  AddLong(TTag::eJPEGInterchangeFormatLength, jpeg.whole.size);
  AddShort(TTag::eJPEGRestartInterval, jpeg.restartInterval);
  addTables(TTag::eJPEGQTables, jpeg.quantizationTables, &CJPEGCopier::CComponent::quantizationTable);
  addTables(TTag::eJPEGDCTables, jpeg.dcTables, &CJPEGCopier::CComponent::dcTable);
  addTables(TTag::eJPEGACTables, jpeg.acTables, &CJPEGCopier::CComponent::acTable);
}

void CImage::AddStripEntries() {
  const std::vector<CExtent>& strips = m_description.strips;
  // A single strip covers the whole image, whatever strip height was asked for.
  AddLong(TTag::eRowsPerStrip, strips.size() < 2 ? m_description.height : m_description.rowsPerStrip);
  AddEntries(TTag::eStripOffsets, TFieldType::eLong, Collect(strips, &CExtent::offset));
  AddEntries(TTag::eStripByteCounts, TFieldType::eLong, Collect(strips, &CExtent::size));
}

void CImage::AddSubsamplingEntry() {
  const auto [horizontal, vertical] = m_description.subsampling;
  AddEntries(TTag::eYCbCrSubSampling, TFieldType::eShort, std::array{horizontal, vertical});
}

void CImage::AddPlacementEntries() {
  const CDescription& image = m_description;
  // The unit is fixed, so the resolutions in the description count as pixels per inch.
  AddShort(TTag::eResolutionUnit, eInch);
  // A resolution known in only one direction is left out altogether.
  if (image.xResolution != 0 && image.yResolution != 0) {
    m_dictionary.SetRational(TTag::eXResolution, GetOutput(), image.xResolution);
    m_dictionary.SetRational(TTag::eYResolution, GetOutput(), image.yResolution);
  }
  if (image.xPosition != 0) m_dictionary.SetRational(TTag::eXPosition, GetOutput(), image.xPosition);
  if (image.yPosition != 0) m_dictionary.SetRational(TTag::eYPosition, GetOutput(), image.yPosition);
  if (image.orientation != 0) AddShort(TTag::eOrientation, image.orientation);
  // This field is optional rather than zero when absent, so a page number of 0 is still written.
  if (image.pageNumber) AddEntries(TTag::ePageNumber, TFieldType::eShort, *image.pageNumber);
  if (image.newSubfileType != 0) AddLong(TTag::eNewSubfileType, image.newSubfileType);
  if (image.imageLayer.front() != 0) AddEntries(TTag::eImageLayer, TFieldType::eShort, image.imageLayer);
  if (!image.subIFDs.empty()) AddEntries(TTag::eSubIFDs, TFieldType::eLong, image.subIFDs);
}

}  // namespace TIFF
