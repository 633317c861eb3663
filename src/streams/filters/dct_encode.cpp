// SPDX-License-Identifier: Apache-2.0
#include <optional>
#include <utility>

#include "base/checked_size.h"
#include "streams/filters/dct.h"
#include "streams/filters/jpeg_session.h"

namespace ZEB {
namespace {

// Compresses rows of samples to JPEG with libjpeg, straight into the output stream's buffer. The
// filter's constructor opens a compressor, Write hands it whole rows, and OnFinish closes it. When
// libjpeg fills the room, a callback flushes it and supplies fresh room. If that flush fails
// libjpeg suspends, while a fatal error makes Write drop the compressor.
constexpr int kDotsPerInch = 1;
static_assert(CDCTParameters::kMaxDimension == JPEG_MAX_DIMENSION);

}  // namespace

// libjpeg's compressor over a buffered stream. After a call that returned false only the destructor may follow.
class CDCTEncodeFilter::CCompressor : public CJpegSession {
 public:
  CCompressor(CBufferedOutputStream& output, const CDCTParameters& parameters, IErrorContext* errorContext)
      : CJpegSession(errorContext, parameters.reportAllWarnings ? Warnings::All : Warnings::Serious), m_output(output) {
    Attach(m_record);
  }

  ~CCompressor() { jpeg_destroy_compress(&m_record); }

  bool Open(const CDCTParameters& parameters) {
    return Run([&] {
      jpeg_create_compress(&m_record);
      // jpeg_create_compress clears the record except for err and client_data, so a destination
      // set before it would be lost.
      m_record.dest = &m_destination;
      Configure(parameters);
      jpeg_start_compress(&m_record, TRUE);
    });
  }

  // Nothing after a fatal error; false when the image is complete or the target takes no more.
  std::optional<bool> WriteRow(std::span<const uint8_t> row) {
    JSAMPROW samples = const_cast<JSAMPROW>(row.data());
    JDIMENSION count = 0;
    if (!Run([&] { count = jpeg_write_scanlines(&m_record, &samples, 1); })) return std::nullopt;
    return count != 0;
  }

  // libjpeg raises an error here when fewer than image_height rows were written, so an incomplete
  // image gives false.
  bool Close() {
    return Run([this] { jpeg_finish_compress(&m_record); });
  }

 private:
  void Configure(const CDCTParameters& parameters) {
    m_record.image_width = parameters.width;
    m_record.image_height = parameters.height;
    m_record.input_components = static_cast<int>(parameters.components);
    m_record.in_color_space = static_cast<J_COLOR_SPACE>(parameters.colorSpace);
    // The defaults depend on in_color_space and overwrite other settings, so the input fields come
    // before this call and the overrides after it.
    jpeg_set_defaults(&m_record);
    jpeg_set_quality(&m_record, parameters.quality, TRUE);

    // This has to precede jpeg_set_colorspace, which turns the Adobe marker on again for YCCK.
    m_record.write_Adobe_marker = FALSE;
    if (parameters.colorTransform == CDCTParameters::kYCbCrTransform) jpeg_set_colorspace(&m_record, JCS_YCbCr);
    if (parameters.colorTransform == CDCTParameters::kYCCKTransform) jpeg_set_colorspace(&m_record, JCS_YCCK);

    m_record.write_JFIF_header = parameters.xResolution > 0 && parameters.yResolution > 0;
    m_record.density_unit = kDotsPerInch;
    // Adding 0.5 rounds to the nearest whole number: 299.7 becomes 300.2 and is stored as 300.
    m_record.X_density = SaturatingCast<UINT16>(parameters.xResolution + 0.5);
    m_record.Y_density = SaturatingCast<UINT16>(parameters.yResolution + 0.5);
  }

  // libjpeg writes in the output's own buffer.
  static void OnInitDestination(j_compress_ptr record) {
    const std::span<uint8_t> room = SessionOf<CCompressor>(record).m_output.GetRoom();
    record->dest->next_output_byte = room.data();
    record->dest->free_in_buffer = room.size();
  }

  static boolean OnEmptyOutputBuffer(j_compress_ptr record) {
    auto& self = SessionOf<CCompressor>(record);
    // libjpeg calls this when the room is full and may leave free_in_buffer out of date, so the
    // whole room is counted.
    self.m_output.Advance(self.m_output.GetRoom().size());
    if (!self.Shield([&self] { return self.m_output.FlushBuffer(); })) return FALSE;
    OnInitDestination(record);
    return TRUE;
  }

  static void OnTermDestination(j_compress_ptr record) {
    CBufferedOutputStream& output = SessionOf<CCompressor>(record).m_output;
    // With 4096 bytes of room and 1000 still free, 3096 are counted.
    output.Advance(output.GetRoom().size() - record->dest->free_in_buffer);
  }

  CBufferedOutputStream& m_output;
  jpeg_destination_mgr m_destination{nullptr, 0, OnInitDestination, OnEmptyOutputBuffer, OnTermDestination};
  jpeg_compress_struct m_record{};
};

CDCTEncodeFilter::CDCTEncodeFilter(CStreamPtr target, const CDCTParameters& parameters, IErrorContext* errorContext)
    : CBufferedEncodeFilter(std::move(target), errorContext),
      m_parameters(parameters),
      m_rowSize(CheckedAllocationSize(parameters.width, parameters.components).value_or(0)) {
  if (!m_output->IsValid()) return;
  m_compressor = std::make_unique<CCompressor>(*m_output, parameters, errorContext);
  if (!m_compressor->Open(parameters)) m_compressor.reset();
}

// OnFinish and the compressor are out of reach once the base destructor runs, so finishing happens
// here.
CDCTEncodeFilter::~CDCTEncodeFilter() { Finish(); }

size_t CDCTEncodeFilter::GetBlockSize() const { return GetRowBlockSize(m_rowSize, m_parameters.height); }

size_t CDCTEncodeFilter::Write(std::span<const uint8_t> data) {
  if (!CanWrite() || HasWriteFailed()) return 0;
  size_t count = 0;
  // With rows of 300 bytes, 700 bytes of data give a count of 600; the last 100 are not taken.
  for (; data.size() - count >= m_rowSize; count += m_rowSize) {
    const std::optional<bool> isWritten = m_compressor->WriteRow(data.subspan(count, m_rowSize));
    if (!isWritten) m_compressor.reset();
    if (!isWritten.value_or(false)) break;
  }
  return Consumed(count);
}

bool CDCTEncodeFilter::OnFinish() { return !HasWriteFailed() && m_compressor->Close(); }

}  // namespace ZEB
