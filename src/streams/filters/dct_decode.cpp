// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "base/checked_size.h"
#include "base/scoped_value.h"
#include "streams/filters/dct.h"
#include "streams/filters/exif.h"
#include "streams/filters/jpeg_session.h"

namespace ZEB {
namespace {

constexpr int kMarkerPrefix = 0xFF;
constexpr int kExifMarker = JPEG_APP0 + 1;
constexpr unsigned kMaxExifSize = 1000;
constexpr int kDotsPerCentimeter = 2;
// A hint for data that leave their height to a later marker.
constexpr uint32_t kUnknownDimension = JPEG_MAX_DIMENSION + 1;
// The block rows around a row of output that its upsampling reads.
constexpr uint64_t kContextBlockRows = 2;

// The rows of output that one row of blocks of every component makes.
uint64_t GetBlockRowHeight(const jpeg_decompress_struct& record) {
#if JPEG_LIB_VERSION >= 70
  const int scaledSize = record.min_DCT_v_scaled_size;
#else
  const int scaledSize = record.min_DCT_scaled_size;
#endif
  return static_cast<uint64_t>(record.max_v_samp_factor) * static_cast<uint64_t>(scaledSize);
}

}  // namespace

// libjpeg's decompressor over a buffered stream. After a call that returned false only the destructor may follow.
class CDCTDecodeFilter::CDecompressor : public CJpegSession {
 public:
  CDecompressor(CBufferedInputStream& input, const CDCTParameters& parameters, IErrorContext* errorContext)
      : CJpegSession(errorContext, parameters.reportAllWarnings ? Warnings::All : Warnings::Serious),
        m_given(parameters),
        m_input(&input) {
    Attach(m_record);
  }

  ~CDecompressor() { jpeg_destroy_decompress(&m_record); }

  bool HasStartedRows() const { return m_record.output_scanline != 0; }
  uint32_t GetDecodedRowCount() const { return m_record.output_scanline; }

  bool Open(CStreamPtr tables) {
    return Run([this] { Create(); }) && (!tables || ReadTables(std::move(tables))) && Start();
  }

  // The input must stand at the start of the data. A multi-scan image reads all its scans before its first row, and
  // data that end before the last scan leave libjpeg waiting for more; such an image is read again up to an end of
  // image where the data end, so that the rows show what the scans that arrived hold, as readers draw it. The read
  // again meets the warnings of the first read first, and they are reported once.
  bool Start() {
    m_endsWhereDataEnd = false;
    m_lastRows.clear();
    m_lastRowAt = 0;
    m_fillRow.clear();
    m_fillFrom.reset();
    m_dataRunOutsBefore = GetDataRunOutCount();
    ReportWarnings();
    boolean isStarted = FALSE;
    if (!Run([&] {
          isStarted = StartDecompressing();
          // What libjpeg's own test of multiple scans asks, after the first scan's header.
          m_isSingleScan = isStarted && !m_record.buffered_image && !m_record.progressive_mode &&
                           m_record.comps_in_scan == m_record.num_components;
        })) {
      return false;
    }
    if (isStarted || !m_input->Reset()) return true;
    m_endsWhereDataEnd = true;
    ReportWarnings(GetWarningCount());
    return Run([this] { StartDecompressing(); });
  }

  // Nothing after a fatal error; false at the end of the image or of the data.
  std::optional<bool> ReadRow(std::span<uint8_t> row) {
    if (m_lastRows.empty()) {
      if (!m_fillRow.empty()) return RepeatFill(row);
      if (m_record.output_scanline >= m_record.output_height) return false;
      JSAMPROW samples = row.data();
      JDIMENSION count = 0;
      if (!Run([&] { count = jpeg_read_scanlines(&m_record, &samples, 1); })) return std::nullopt;
      if (count != 0) {
        FollowFill(row);
        return true;
      }
      const std::optional<bool> isWhole = ReadRowsLeft(row.size());
      if (isWhole != true) return isWhole;
    }
    if (m_lastRowAt == m_lastRows.size()) return false;
    std::copy_n(m_lastRows.begin() + static_cast<std::ptrdiff_t>(m_lastRowAt), row.size(), row.begin());
    m_lastRowAt += row.size();
    return true;
  }

  void Close() {
    Run([this] { jpeg_finish_decompress(&m_record); }, HasStartedRows() ? OnFatalError::Report : OnFatalError::Ignore);
  }

  CDCTParameters Describe() const {
    CDCTParameters found = m_given;
    found.width = m_record.output_width;
    found.height = m_record.output_height;
    found.components = static_cast<uint32_t>(m_record.output_components);
    found.colorSpace = static_cast<JpegColorSpace>(m_record.out_color_space);
    found.colorTransform = found.components == 3 ? CDCTParameters::kYCbCrTransform : CDCTParameters::kNoTransform;
    if (m_record.saw_Adobe_marker) found.colorTransform = m_record.Adobe_transform;
    found.quality = CDCTParameters::kDefaultQuality;
    found.arithmeticCoding = m_record.arith_code;
    FindResolutionAndOrientation(found);
    return found;
  }

 private:
  // Where the entropy decoder of a single scan, coded with Huffman tables and without restart intervals, meets the
  // end of the image while it needs more bits, libjpeg warns and gives every block that follows no coefficients at
  // all: each of its samples is the centre value. The rows of output that only such blocks make, from two block rows
  // past the one that was being decoded when the data ran out, are therefore all alike, whatever the upsampling and the
  // colour conversion. The first of them is decoded, and copied in place of the others. Nothing is left to read after
  // the end marker, so closing the image early reports what closing it after its last row would.
  void FollowFill(std::span<const uint8_t> row) {
    if (!m_fillFrom) {
      const bool canRepeat = m_isSingleScan && !m_endsWhereDataEnd && !m_record.arith_code &&
                             m_record.restart_interval == 0 && m_record.unread_marker == JPEG_EOI &&
                             GetDataRunOutCount() != m_dataRunOutsBefore;
      if (!canRepeat) return;
      m_fillFrom = (uint64_t{m_record.input_iMCU_row} + kContextBlockRows) * GetBlockRowHeight(m_record);
    }
    if (m_record.output_scanline <= *m_fillFrom) return;
    m_fillRow.assign(row.begin(), row.end());
    m_fillAt = m_record.output_scanline;
  }

  bool RepeatFill(std::span<uint8_t> row) {
    if (m_fillAt >= m_record.output_height) return false;
    std::ranges::copy(m_fillRow, row.begin());
    ++m_fillAt;
    return true;
  }

  // Sequential data that end before their end-of-image marker leave libjpeg waiting for the bits that it reads ahead
  // of the last blocks. The rows left are decoded up to an end of image made up where the data end. Where that needs
  // none of the bits that did not arrive, libjpeg warns of nothing: the data lack only their marker, and the rows are
  // delivered whole, as readers draw them. Where it warns, of a scan or a restart interval cut short, the data end
  // with the rows that arrived before, and a fatal error ends them as unreported as the end of the data did. The blocks
  // that the waiting read began are read again, and it reported their warnings; the count starts at the made-up end.
  // The rows are held until the outcome is known; only the last few bits of the data are read ahead, so few are left.
  std::optional<bool> ReadRowsLeft(size_t rowSize) {
    if (m_endsWhereDataEnd) return false;
    m_endsWhereDataEnd = true;
    SilenceWarnings();
    while (m_record.output_scanline < m_record.output_height) {
      m_lastRows.resize(m_lastRows.size() + rowSize);
      JSAMPROW samples = &m_lastRows[m_lastRows.size() - rowSize];
      JDIMENSION count = 0;
      if (!Run([&] { count = jpeg_read_scanlines(&m_record, &samples, 1); }, OnFatalError::Ignore)) {
        return std::nullopt;
      }
      if (count == 0 || GetDroppedWarningCount() != 0) {
        m_lastRows.clear();
        return false;
      }
    }
    return true;
  }

  boolean StartDecompressing() {
    jpeg_abort_decompress(&m_record);
    m_source.bytes_in_buffer = 0;
    jpeg_read_header(&m_record, TRUE);
    ApplyColorTransform();
    return jpeg_start_decompress(&m_record);
  }

  void Create() {
    jpeg_create_decompress(&m_record);
    // A progressive image is held whole, at a size that its header dictates.
    m_record.mem->max_memory_to_use = kMaxAllocation;
    m_record.image_width = m_given.width != 0 ? m_given.width : kUnknownDimension;
    m_record.image_height = m_given.height != 0 ? m_given.height : kUnknownDimension;
    m_record.src = &m_source;
    jpeg_save_markers(&m_record, kExifMarker, kMaxExifSize);
  }

  bool ReadTables(CStreamPtr tables) {
    CBufferedInputStream input(std::move(tables));
    const CScopedValue redirected(m_input, &input);
    return Run([this] { jpeg_read_header(&m_record, FALSE); });
  }

  // ISO 32000-1, table 13: without an Adobe marker the parameter says how the components are coded.
  void ApplyColorTransform() {
    if (m_record.saw_Adobe_marker || m_given.colorTransform < 0) return;
    const bool isTransformed = m_given.colorTransform != CDCTParameters::kNoTransform;
    int32_t transform = CDCTParameters::kNoTransform;
    if (m_record.num_components == 3) {
      m_record.jpeg_color_space = isTransformed ? JCS_YCbCr : JCS_RGB;
      if (isTransformed) transform = CDCTParameters::kYCbCrTransform;
    } else if (m_record.num_components == 4) {
      m_record.jpeg_color_space = isTransformed ? JCS_YCCK : JCS_CMYK;
      if (isTransformed) transform = CDCTParameters::kYCCKTransform;
    }
    m_record.saw_Adobe_marker = TRUE;
    m_record.Adobe_transform = static_cast<UINT8>(transform);
  }

  void FindResolutionAndOrientation(CDCTParameters& found) const {
    const auto accept = [&found](double x, double y) {
      const bool isKnown = x > 0 && y > 0;
      found.xResolution = isKnown ? x : 0;
      found.yResolution = isKnown ? y : 0;
      return isKnown;
    };
    const double scale = m_record.density_unit == kDotsPerCentimeter ? kCentimetersPerInch : 1;
    const bool hasDensity = m_record.saw_JFIF_marker && accept(m_record.X_density * scale, m_record.Y_density * scale);
    if (!hasDensity) accept(0, 0);

    // The orientation comes from the Exif data also where the JFIF marker gives the resolution.
    for (jpeg_saved_marker_ptr marker = m_record.marker_list; marker; marker = marker->next) {
      if (const std::optional<SExifInfo> exif = ReadExif({marker->data, marker->data_length})) {
        found.orientation = exif->orientation;
        if (!hasDensity) accept(exif->xResolution, exif->yResolution);
        return;
      }
    }
  }

  // libjpeg reads in the input's own buffer; the input learns how far it has come only when that matters.
  void LendBuffer() {
    const std::span<const uint8_t> available = m_input->GetAvailable();
    m_source.next_input_byte = available.data();
    m_source.bytes_in_buffer = available.size();
  }

  void TakeBufferBack() {
    const size_t available = m_input->GetAvailable().size();
    m_input->Advance(available - std::min(available, m_source.bytes_in_buffer));
  }

  static void OnInitSource(j_decompress_ptr record) {
    auto& self = SessionOf<CDecompressor>(record);
    self.Shield([&self] {
      CBufferedInputStream& input = *self.m_input;
      while (input.PeekChar() != kMarkerPrefix && input.GetChar() != CBufferedInputStream::kEndOfData) {
      }
      self.LendBuffer();
      return true;
    });
  }

  // At the end of the data libjpeg suspends, unless the image is to end there. Its arithmetic decoder cannot suspend
  // and would give up the image, so arithmetic-coded data always end there. The scan that the data cut short then meets
  // the end marker, and libjpeg's warnings of that marker, in the scan or in place of a restart marker, are dropped
  // from the report and counted from the made-up end on.
  static boolean OnFillInputBuffer(j_decompress_ptr record) {
    static constexpr JOCTET kEndOfImage[] = {kMarkerPrefix, JPEG_EOI};
    auto& self = SessionOf<CDecompressor>(record);
    if (self.Shield([&self] { return self.m_input->FillBuffer(); })) {
      self.LendBuffer();
      return TRUE;
    }
    if (!self.m_endsWhereDataEnd && !record->arith_code) return FALSE;
    self.SilenceWarnings();
    record->src->next_input_byte = kEndOfImage;
    record->src->bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
  }

  static void OnSkipInputData(j_decompress_ptr record, long count) {
    auto& self = SessionOf<CDecompressor>(record);
    self.TakeBufferBack();
    if (count > 0) self.Shield([&] { return self.m_input->Skip(count); });
    self.LendBuffer();
  }

  static void OnTermSource(j_decompress_ptr record) { SessionOf<CDecompressor>(record).TakeBufferBack(); }

  const CDCTParameters m_given;
  CBufferedInputStream* m_input;
  bool m_endsWhereDataEnd = false;
  // The rows decoded up to a made-up end, and how far they have been delivered.
  std::vector<uint8_t> m_lastRows;
  size_t m_lastRowAt = 0;
  bool m_isSingleScan = false;
  int m_dataRunOutsBefore = 0;
  // The first row of the fill that is repeated, the copy of it, and how far it has been delivered.
  std::optional<uint64_t> m_fillFrom;
  std::vector<uint8_t> m_fillRow;
  uint64_t m_fillAt = 0;
  jpeg_source_mgr m_source{nullptr,     0, OnInitSource, OnFillInputBuffer, OnSkipInputData, jpeg_resync_to_restart,
                           OnTermSource};
  jpeg_decompress_struct m_record{};
};

CDCTDecodeFilter::CDCTDecodeFilter(CStreamPtr source, const CDCTParameters& parameters, IErrorContext* errorContext,
                                   CStreamPtr tables)
    : CRowDecodeFilter(std::move(source), errorContext), m_parameters(parameters) {
  if (!IsValid()) return;
  m_decompressor = std::make_unique<CDecompressor>(*m_input, parameters, errorContext);
  if (!m_decompressor->Open(std::move(tables))) {
    Abandon();
    return;
  }
  m_parameters = m_decompressor->Describe();
  SetRowSize(size_t{m_parameters.width} * m_parameters.components);
}

CDCTDecodeFilter::~CDCTDecodeFilter() {
  try {
    if (m_decompressor) m_decompressor->Close();
  } catch (...) {
    // All that was asked for has been delivered; only the check of the trailing data is lost.
  }
}

int64_t CDCTDecodeFilter::GetLength() const { return static_cast<int64_t>(GetRowSize() * m_parameters.height); }

bool CDCTDecodeFilter::Reset() {
  if (!m_decompressor) return false;
  if (!m_decompressor->HasStartedRows()) return true;
  // The rows are sized for the first header, and a source may have changed since.
  const auto hasSameRows = [this](const CDCTParameters& found) {
    return size_t{found.width} * found.components == GetRowSize();
  };
  if (CRowDecodeFilter::Reset() && m_decompressor->Start() && hasSameRows(m_decompressor->Describe())) return true;
  Abandon();
  return false;
}

size_t CDCTDecodeFilter::GetBlockSize() const { return GetRowBlockSize(GetRowSize(), m_parameters.height); }

bool CDCTDecodeFilter::DecodeRow(std::span<uint8_t> row) {
  const std::optional<bool> hasRow = m_decompressor->ReadRow(row);
  if (!hasRow) Abandon();
  return hasRow.value_or(false);
}

uint32_t CDCTDecodeFilter::GetDecodedRowCount() const {
  return m_decompressor ? m_decompressor->GetDecodedRowCount() : 0;
}

void CDCTDecodeFilter::Abandon() {
  m_decompressor.reset();
  m_endOfData = true;
}

}  // namespace ZEB
