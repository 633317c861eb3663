// SPDX-License-Identifier: Apache-2.0
#include "imaging/tiff/jpeg_extractor.h"

#include <algorithm>

#include "imaging/jpeg_syntax.h"
#include "imaging/sample_rows.h"
#include "imaging/tiff/document.h"
#include "imaging/tiff/jpeg_copier.h"
#include "streams/buffer_stream.h"
#include "streams/filters/jpeg_segments.h"

namespace TIFF {
namespace {

using enum ZEB::TJpegSegment;

// Rebuilds a single JPEG stream from the pieces in which an old-style JPEG image may be stored. If
// the only strip or tile is complete, Build returns it unchanged. Otherwise it starts from the
// interchange data, adds from the entries of the image what these lack, and appends the
// entropy-coded data. Everything goes into m_output in the order in which a decoder must meet it,
// so the order of the calls in Build matters.
constexpr size_t kMaxTables = CJPEGCopier::kMaxTables;
constexpr uint64_t kBlockSize = 8;
// In a Huffman segment the high four bits of the table byte are 1 for AC and 0 for DC, so AC table
// 1 is written as 0x11.
constexpr uint8_t kACTableClass = 0x10;
// The end of a baseline scan header: coefficients 0 to 63, without successive approximation.
constexpr uint8_t kWholeSpectrum[] = {0, 63, 0};

ZEB::TJpegSegments Scan(const CImage& image, CExtent extent) {
  // A missing entry reads as offset 0, which counts as having found no segments.
  if (extent.offset == 0) return {};
  return ZEB::ScanSegments(image.GetDocument().GetInput(), extent.offset, extent.size).segments;
}

bool IsComplete(ZEB::TJpegSegments found) {
  return found.Has(HuffmanFrame) && found.Has(QuantizationTable) && found.Has(HuffmanTable) && found.Has(StartOfScan);
}

}  // namespace

// Components with the same offset share the number of its first occurrence, and those past the end
// use the last offset: 200, 269, 269 gives components 0 to 3 the numbers 0, 1, 1, 1. The list must
// not be empty.
uint8_t CJPEGExtractor::CTables::GetNumber(size_t component) const {
  const uint32_t offset = offsets[std::min(component, offsets.size() - 1)];
  return static_cast<uint8_t>(std::ranges::find(offsets, offset) - offsets.begin());
}

// The highest number in use plus one. Offsets 200, 200, 269 give the numbers 0, 0, 2 and so a
// count of 3; table 1 is then written as a duplicate, which keeps each number equal to its index
// in the list.
size_t CJPEGExtractor::CTables::GetCount() const {
  size_t count = 0;
  for (size_t i = 0; i < offsets.size(); ++i) count = std::max<size_t>(count, GetNumber(i) + 1);
  return count;
}

// Later calls return the same stream object, with its read position wherever the last reader left
// it. A failed build is tried again.
ZEB::CStreamPtr CJPEGExtractor::GetJPEGStream() {
  if (!m_stream) m_stream = Build();
  return m_stream;
}

ZEB::CStreamPtr CJPEGExtractor::Build() {
  if (m_description.tiles.size() > 1 || m_description.samplesPerPixel > CJPEGCopier::kMaxComponents) return {};
  const std::vector<CExtent>& data = m_description.tiles.empty() ? m_description.strips : m_description.tiles;
  if (data.size() == 1 && IsComplete(Scan(m_image, data.front()))) return m_image.OpenExtent(data.front());

  const CExtent interchange{m_image.GetValue(TTag::eJPEGInterchangeFormat),
                            m_image.GetValue(TTag::eJPEGInterchangeFormatLength)};
  ZEB::TJpegSegments given = Scan(m_image, interchange);
  // Without a frame the quantization tables are treated as missing too, because the frame and the
  // tables are added together.
  if (!given.Has(HuffmanFrame)) given.Clear(QuantizationTable);
  m_output = ZEB::CByteWriter();
  if (given.HasAny({QuantizationTable, HuffmanTable, RestartInterval})) {
    // The interchange data are taken over whole and bring their own start marker.
    m_output.WriteBytes(Load(interchange));
  } else {
    AddSegment(JPEG::eSOI);
  }

  const CTables dc{m_image.GetValues(TTag::eJPEGDCTables, kMaxTables)};
  const CTables ac{m_image.GetValues(TTag::eJPEGACTables, kMaxTables)};
  if (!given.Has(QuantizationTable) && !AddFrameAndQuantizationTables()) return {};
  if (!given.Has(HuffmanTable) && !AddHuffmanTables(dc, ac)) return {};
  if (!given.Has(RestartInterval) && !m_description.strips.empty()) AddRestartInterval();
  // The scan header names the Huffman tables by number, so it is written only when those tables
  // were numbered here. AddHuffmanTables has by then made sure that neither list is empty.
  if (!given.Has(HuffmanTable) && !data.empty()) AddScanHeader(dc, ac);
  if (!AddEntropyCodedData(data)) return {};
  AddSegment(JPEG::eEOI);
  return ZEB::MakeObject<ZEB::CBufferStream>(m_output.TakeData());
}

std::vector<uint8_t> CJPEGExtractor::Load(CExtent extent) const {
  std::vector<uint8_t> bytes;
  if (extent.size != 0) m_image.OpenExtent(extent)->ReadToEnd(bytes);
  return bytes;
}

void CJPEGExtractor::AddSegment(uint8_t marker, const ZEB::CByteWriter& data) {
  JPEG::CSegment{marker, data.GetData()}.WriteTo(m_output);
}

// Only YCbCr images are subsampled; a factor of 0 is raised to 1.
CSubsampling CJPEGExtractor::GetLumaSampling() const {
  if (m_description.photometric != TPhotometric::eYCbCr) return kNoSubsampling;
  return {std::max(m_description.subsampling.horizontal, 1u), std::max(m_description.subsampling.vertical, 1u)};
}

bool CJPEGExtractor::AddFrameAndQuantizationTables() {
  const CTables tables{m_image.GetValues(TTag::eJPEGQTables, kMaxTables)};
  if (tables.offsets.empty()) return false;
  ZEB::CByteWriter frame;
  frame.WriteUInt8(m_description.bitsPerSample);
  frame.WriteUInt16(m_description.height);
  frame.WriteUInt16(m_description.width);
  frame.WriteUInt8(m_description.samplesPerPixel);
  for (uint8_t i = 0; i < m_description.samplesPerPixel; ++i) {
    // Only the first component carries the sampling factors. The others get 1 by 1, which makes
    // them the coarser ones: 2 by 2 for luma is written as 0x22, chroma as 0x11.
    const auto [horizontal, vertical] = i == 0 ? GetLumaSampling() : kNoSubsampling;
    frame.WriteUInt8(i);
    frame.WriteUInt8(horizontal << 4 | vertical);
    frame.WriteUInt8(tables.GetNumber(i));
  }
  AddSegment(JPEG::eSOF0, frame);

  ZEB::CByteWriter segment;
  for (size_t k = 0; k < tables.GetCount(); ++k) {
    segment.WriteUInt8(static_cast<uint8_t>(k));
    segment.WriteBytes(Load({tables.offsets[k], JPEG::kQuantizationTableSize}));
  }
  AddSegment(JPEG::eDQT, segment);
  return true;
}

bool CJPEGExtractor::AddHuffmanTables(const CTables& dc, const CTables& ac) {
  if (dc.offsets.empty() || ac.offsets.empty()) return false;
  ZEB::CByteWriter segment;
  for (const CTables* tables : {&dc, &ac}) {
    for (size_t k = 0; k < tables->GetCount(); ++k) {
      const uint32_t offset = tables->offsets[k];
      // The length of a Huffman table follows from its leading code counts, so these are loaded
      // first and the whole table after that.
      const size_t size = JPEG::GetHuffmanTableSize(Load({offset, JPEG::kHuffmanCountsSize}));
      segment.WriteUInt8(static_cast<uint8_t>(tables == &ac ? kACTableClass + k : k));
      segment.WriteBytes(Load({offset, static_cast<uint32_t>(size)}));
    }
  }
  AddSegment(JPEG::eDHT, segment);
  return true;
}

// Unless the file says otherwise, each of several strips is one interval.
uint32_t CJPEGExtractor::GetRestartInterval() const {
  const uint32_t stated = m_image.GetValue(TTag::eJPEGRestartInterval);
  if (stated != 0 || m_description.strips.size() < 2) return stated;
  const auto [horizontal, vertical] = GetLumaSampling();
  // The interval counts units of 8 by 8 pixels times the luma factors. A width of 640 with 16 rows
  // per strip and 2 by 2 sampling gives 40 * 1 = 40.
  return static_cast<uint32_t>(PDF::DivideRoundingUp<uint64_t>(m_description.width, kBlockSize * horizontal) *
                               PDF::DivideRoundingUp<uint64_t>(m_description.rowsPerStrip, kBlockSize * vertical));
}

void CJPEGExtractor::AddRestartInterval() {
  const uint32_t interval = GetRestartInterval();
  if (interval == 0) return;
  ZEB::CByteWriter segment;
  segment.WriteUInt16(interval);
  AddSegment(JPEG::eDRI, segment);
}

void CJPEGExtractor::AddScanHeader(const CTables& dc, const CTables& ac) {
  ZEB::CByteWriter segment;
  segment.WriteUInt8(m_description.samplesPerPixel);
  for (uint8_t i = 0; i < m_description.samplesPerPixel; ++i) {
    segment.WriteUInt8(i);
    // DC table 1 and AC table 0 make 0x10.
    segment.WriteUInt8(dc.GetNumber(i) << 4 | ac.GetNumber(i));
  }
  segment.WriteBytes(kWholeSpectrum);
  AddSegment(JPEG::eSOS, segment);
}

bool CJPEGExtractor::AddEntropyCodedData(const std::vector<CExtent>& extents) {
  for (size_t i = 0; i < extents.size(); ++i) {
    // Strips are parted by restart markers, which let the decoder start afresh at each one. Their
    // numbers run in a cycle: extent 1 follows RST0, extent 8 follows RST7 and extent 9 follows
    // RST0 again.
    if (i > 0) AddSegment(JPEG::eRST0 + (i - 1) % JPEG::kRestartMarkerCount);
    m_output.WriteBytes(Load(extents[i]));
    // Checked after each extent, so that many extents pointing at the same large data cannot make
    // the result grow without limit.
    if (m_output.GetSize() > ZEB::kMaxAllocation) return false;
  }
  return true;
}

}  // namespace TIFF
