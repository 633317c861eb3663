// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <utility>

#include "base/trace.h"
#include "imaging/tiff/assembly.h"
#include "imaging/tiff/conversions.h"
#include "imaging/tiff/document.h"
#include "imaging/tiff/filters.h"
#include "imaging/tiff/image.h"
#include "imaging/tiff/jpeg_copier.h"
#include "imaging/tiff/jpeg_extractor.h"
#include "imaging/tiff/pack_bits.h"
#include "imaging/trial_decode.h"
#include "streams/buffer_stream.h"
#include "streams/embedded_stream.h"
#include "streams/filters/dct.h"
#include "streams/filters/flate.h"
#include "streams/filters/jbig2.h"
#include "streams/filters/jpx.h"
#include "streams/filters/lzw.h"

// The streams through which the data of an image are read.
namespace TIFF {

using ZEB::CStreamPtr;
using ZEB::MakeObject;

// Builds the chains of streams through which stored image data become rows of samples, and decides
// when compressed data can be handed on undecoded. GetSampleStream rejects images it cannot read,
// then lets AssembleRows choose a planar, tiled or striped stream, or one strip decoder for a
// single strip. CreateStripDecoder stacks bit swapping, decompression and predictor removal in
// that order. GetCompressedStream goes another way: it takes whole data from FindCompressedData
// and returns them only after a trial decode succeeds. A null stream stands for failure on both
// paths.
ZEB::TByteOrder CImage::GetSampleByteOrder() const {
  if (!m_document.GetInput()) return ZEB::TByteOrder::LittleEndian;
  return m_description.compression == TCompression::eJPEG2000 ? ZEB::TByteOrder::BigEndian
                                                              : m_document.GetInput()->GetByteOrder();
}

// An empty extent gives an empty stream rather than null, so callers can read the result without a
// check.
CStreamPtr CImage::OpenExtent(CExtent extent) const {
  if (extent.size == 0) return MakeObject<ZEB::CBufferStream>();
  return MakeObject<ZEB::CEmbeddedStream>(m_document.GetInput(), extent.offset, extent.size);
}

// Marks the rows from first up to first + count, cut off at the image height: with height 100,
// first 96 and count 8, rows 96 to 99 are marked. The vector grows only as far as the last marked
// row, so it may be shorter than the image is high.
void CImage::NoteFilledRows(uint64_t first, uint64_t count) {
  const uint64_t end = std::min<uint64_t>(first + count, m_description.height);
  if (first >= end) return;
  if (m_filledRows.size() < end) m_filledRows.resize(end);
  std::fill(m_filledRows.begin() + static_cast<std::ptrdiff_t>(first),
            m_filledRows.begin() + static_cast<std::ptrdiff_t>(end), true);
}

// Takes the entry's value as an offset and its count as a size in bytes. A missing or empty entry
// gives null, which CreateDCTDecoder receives as its tables.
CStreamPtr CImage::GetTagStream(TTag tag) const {
  const CEntry* entry = m_dictionary.FindEntry(tag);
  return entry && entry->count != 0 ? OpenExtent({entry->value, entry->count}) : nullptr;
}

std::optional<CExtent> CImage::GetOnlyExtent() const {
  const std::vector<CExtent>& extents = m_description.tiles.empty() ? m_description.strips : m_description.tiles;
  return extents.size() == 1 ? std::optional(extents.front()) : std::nullopt;
}

// The colour transform follows the photometric entry of the image, and only YCbCr asks for one.
CStreamPtr CImage::CreateDCTDecoder(CStreamPtr source, CStreamPtr tables) const {
  const ZEB::CDCTParameters parameters{.colorTransform = m_description.photometric == TPhotometric::eYCbCr
                                                             ? ZEB::CDCTParameters::kYCbCrTransform
                                                             : ZEB::CDCTParameters::kNoTransform};
  return MakeObject<ZEB::CDCTDecodeFilter>(std::move(source), parameters, m_document.GetErrorContext(),
                                           std::move(tables));
}

// Both 0 and eNoPrediction mean that there is nothing to undo. With other compressions a predictor
// value is ignored, just as EncodeStrip ignores it.
bool CImage::HasPredictor() const {
  using enum TCompression;
  const TCompression compression = m_description.compression;
  const bool takesPredictor = compression == eLZW || compression == eDeflate || compression == eOldDeflate;
  return takesPredictor && m_description.predictor != 0 && m_description.predictor != eNoPrediction;
}

// Returns the source itself when there is no predictor, and null for a predictor other than
// horizontal differences.
CStreamPtr CImage::UndoPredictor(CStreamPtr source) {
  if (!HasPredictor()) return source;
  if (m_description.predictor != eHorizontalDifferences) return {};
  return MakeObject<CPredictorDecodeFilter>(this, std::move(source));
}

CStreamPtr CImage::CreateStripDecoder(CStreamPtr source) {
  ZEB::IErrorContext* errors = m_document.GetErrorContext();
  // Bits are turned round before a decoder is put on top, so that 0x01 in the file reaches it as
  // 0x80.
  if (m_description.fillOrder == eLsbFirst) source = MakeObject<CSwapBitsFilter>(source);
  if (m_description.IsFax()) {
    return MakeObject<ZEB::CCCITTFaxDecodeFilter>(source, m_description.GetFaxParameters(), errors);
  }
  switch (m_description.compression) {
    case TCompression::eNone:
      return source;
    case TCompression::eLZW:
      return UndoPredictor(MakeObject<ZEB::CLZWDecodeFilter>(source, ZEB::CLZWParameters(), errors));
    case TCompression::eJPEG:
      return CreateDCTDecoder(source, GetTagStream(TTag::eJPEGTables));
    case TCompression::eDeflate:
    case TCompression::eOldDeflate:
      return UndoPredictor(MakeObject<ZEB::CFlateDecodeFilter>(source, errors));
    case TCompression::ePackBits:
      return MakeObject<CPackBitsDecodeFilter>(source);
    case TCompression::eJPEG2000:
      return MakeObject<ZEB::CJPXDecodeFilter>(source, ZEB::CJPXParameters(), errors);
    case TCompression::eJBIG2:
      return MakeObject<ZEB::CJBIG2DecodeFilter>(source, ZEB::CJBIG2Parameters(), errors);
    default:
      return {};
  }
}

// Planar images are tested first because their planes may themselves be stored in tiles or strips.
// The last case takes the front strip, so an image without tiles needs at least one strip here.
CStreamPtr CImage::AssembleRows() {
  if (m_description.IsPlanar()) return MakeObject<CPlanarStream>(this);
  if (!m_description.tiles.empty()) return MakeObject<CTiledStream>(this);
  if (m_description.strips.size() > 1) return MakeObject<CStripedStream>(this, m_description.strips);
  return CreateStripDecoder(OpenExtent(m_description.strips.front()));
}

CStreamPtr CImage::GetSampleStream() {
  if (!IsValid()) return {};
  // Rows of numbers that are not integers, or that are left with their differences, would come out as other pixels.
  if (!m_description.HasIntegerSamples()) {
    ZEB::TraceDebug("TIFF::CImage::GetSampleStream", "Samples of format %u are not integers and cannot be read.",
                    m_description.sampleFormat);
    return {};
  }
  if (HasPredictor() && !CPredictorDecodeFilter::CanUndo(m_description, m_description.predictor)) return {};
  // The extractor joins the strips or the tile into one JPEG stream with its tables inside, so
  // neither AssembleRows nor separate tables are needed.
  if (m_description.compression == TCompression::eOldJPEG) {
    const CStreamPtr jpeg = CJPEGExtractor(*this).GetJPEGStream();
    return jpeg ? CreateDCTDecoder(jpeg, {}) : nullptr;
  }
  CStreamPtr rows = AssembleRows();
  if (ZEB::IsUsable(rows) && m_description.HasDataUnits()) rows = MakeObject<CYCbCrDecodeFilter>(rows, this);
  return ZEB::IsUsable(rows) ? rows : nullptr;
}

CStreamPtr CImage::CreateIntegerSampleStream(CStreamPtr source) {
  return MakeObject<CIntegerSampleStream>(std::move(source), this);
}

// Finds data that a decoder could read without help from the file: one extent, and for JPEG no
// tables kept in a separate entry. Of the fax codings only T6 qualifies, which is the one
// DecodesCleanly tries.
CStreamPtr CImage::FindCompressedData() {
  using enum TCompression;
  const TCompression compression = m_description.compression;
  const bool isSwapped = m_description.fillOrder == eLsbFirst;
  if (compression == eOldJPEG) {
    return isSwapped ? nullptr : CJPEGCopier().CopyToMemory(CJPEGExtractor(*this).GetJPEGStream());
  }
  const bool standsAlone = compression == eCCITTT6 || compression == eJPEG2000 || compression == eJBIG2 ||
                           (compression == eJPEG && !m_dictionary.FindEntry(TTag::eJPEGTables));
  const std::optional<CExtent> extent = GetOnlyExtent();
  if (!standsAlone || !extent) return {};
  CStreamPtr data = OpenExtent(*extent);
  if (isSwapped) data = MakeObject<CSwapBitsFilter>(data);
  return data;
}

bool CImage::DecodesCleanly(const CStreamPtr& data) const {
  // Widened to 64 bits before multiplying, so that the expected number of bytes does not wrap for
  // a large image.
  const uint64_t size = uint64_t{m_description.GetPixelRowSize()} * m_description.height;
  PDF::CTrialDecode trial;
  if (m_description.IsJPEG()) return trial.RunDCT(data, size);
  if (m_description.compression == TCompression::eJPEG2000) return trial.RunJPX(data, size);
  if (m_description.compression == TCompression::eJBIG2) {
    return trial.Run(*MakeObject<ZEB::CJBIG2DecodeFilter>(data, ZEB::CJBIG2Parameters(), &trial), size);
  }
  // Only T6 data get this far, because FindCompressedData lets through no other coding besides
  // those handled above.
  const ZEB::CCCITTFaxParameters group4{.k = -1, .columns = static_cast<int32_t>(m_description.width)};
  return trial.Run(*MakeObject<ZEB::CCCITTFaxDecodeFilter>(data, group4, &trial), size);
}

CStreamPtr CImage::GetCompressedStream() {
  // A filter would decode the padding of a tile as rows and columns of the image.
  if (!m_description.extraSamples.empty() || m_description.IsPadded()) return {};
  const CStreamPtr data = FindCompressedData();
  // The trial decode reads the data, so they are rewound before it, and again after it to give the
  // caller a stream that stands at its start.
  return data && data->Reset() && DecodesCleanly(data) && data->Reset() ? data : nullptr;
}

}  // namespace TIFF
