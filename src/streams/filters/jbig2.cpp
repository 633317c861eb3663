// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/jbig2.h"

#include <algorithm>
#include <functional>
#include <new>

#include "base/checked_size.h"
#include "base/error.h"
#include "base/error_context.h"

namespace ZEB {
namespace {

using JBIG2::TProperty;

constexpr double kMetresPerInch = 0.0254;

constexpr JBIG2::TStatus kCodecFailed = -500;

JBIG2::TMessageCallback ReportTo(IErrorContext* context) {
  return [context](std::string_view text, JBIG2::TMessageLevel level) {
    if (text.empty()) return;
    ReportError(context, level == JBIG2::TMessageLevel::Error ? ZEB_ERROR_JB2 : ZEB_WARNING_JB2, {{"msg", text}});
  };
}

// What escapes the codec becomes a failure of the stream. Memory that the codec could not get is no fault of the data:
// it throws the out-of-memory error, as the library's own allocations do.
template <class Call>
JBIG2::TStatus Guard(IErrorContext* context, Call call) {
  JBIG2::TStatus status = kCodecFailed;
  try {
    status = call();
  } catch (const IError& error) {
    // As the reads of the source throw it where their memory runs out.
    if (error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE) throw;
    ReportTo(context)("Fatal error decompressing stream.", JBIG2::TMessageLevel::Error);
  } catch (const std::bad_alloc&) {
    // As what the codec allocates outside its own guards, or the reports of its messages, throw it.
    GetOutOfMemoryError().Throw();
  } catch (...) {
    ReportTo(context)("Fatal error decompressing stream.", JBIG2::TMessageLevel::Error);
  }
  if (status == JBIG2::kOutOfMemory) GetOutOfMemoryError().Throw();
  return status;
}

size_t GetPackedRowSize(uint32_t width) { return (size_t{width} + 7) / 8; }

// In JBIG2 a set bit is black, in PDF it is white.
void CopyInverted(std::span<const uint8_t> from, std::span<uint8_t> to) {
  std::ranges::transform(from, to.begin(), std::bit_not<uint8_t>());
}

uint32_t ToDotsPerMetre(double dotsPerInch) { return SaturatingCast<uint32_t>(dotsPerInch / kMetresPerInch + 0.5); }

}  // namespace

CJBIG2DecodeFilter::CJBIG2DecodeFilter(CStreamPtr source, const CJBIG2Parameters& parameters,
                                       IErrorContext* errorContext)
    : CRowDecodeFilter(std::move(source), errorContext), m_parameters(parameters) {
  // The codec reads front to back: the globals, then the page.
  bool inGlobals = IsUsable(parameters.globals) && parameters.globals->Reset();
  const auto read = [&](std::span<uint8_t> buffer, uint64_t) {
    const size_t count = inGlobals ? parameters.globals->ReadBlock(buffer) : 0;
    inGlobals = count != 0;
    return inGlobals ? count : m_input->ReadBlock(buffer);
  };
  if (Guard(errorContext, [&] { return JBIG2_Document_Start(m_document, read, ReportTo(errorContext)); }) < 0) {
    m_document.reset();
    return;
  }

  const auto get = [&](TProperty property) {
    uint32_t value = 0;
    JBIG2_Document_Get_Property(*m_document, property, value);
    return value;
  };
  m_parameters.width = get(TProperty::Width);
  m_parameters.height = get(TProperty::Height);
  m_parameters.xResolution = get(TProperty::XResolution) * kMetresPerInch;
  m_parameters.yResolution = get(TProperty::YResolution) * kMetresPerInch;
  if (m_parameters.width == 0) JBIG2_Document_End(m_document);
  SetRowSize(GetPackedRowSize(m_parameters.width));
}

bool CJBIG2DecodeFilter::Reset() {
  m_nextRow = 0;
  return CRowDecodeFilter::Reset();
}

// Damage has been reported when the first row arrives. The rows are delivered all the same, as a viewer shows them;
// the data end only where the codec has no rows to give.
bool CJBIG2DecodeFilter::DecodeRow(std::span<uint8_t> row) {
  if (m_nextRow == m_parameters.height) return false;
  bool isDelivered = false;
  Guard(m_errorContext, [&] {
    return JBIG2_Document_Decompress_Page(*m_document, {0, m_parameters.width, m_nextRow, m_nextRow + 1},
                                          [&](std::span<const uint8_t> pixels, uint32_t) {
                                            CopyInverted(pixels, row);
                                            isDelivered = true;
                                          });
  });
  if (!isDelivered) return false;
  ++m_nextRow;
  return true;
}

CJBIG2EncodeFilter::CJBIG2EncodeFilter(CStreamPtr target, const CJBIG2Parameters& parameters,
                                       IErrorContext* errorContext)
    : CBufferedEncodeFilter(std::move(target), errorContext), m_row(GetPackedRowSize(parameters.width)) {
  const JBIG2::CSetting page[] = {
      {TProperty::Width, parameters.width},
      {TProperty::Height, parameters.height},
      {TProperty::XResolution, ToDotsPerMetre(parameters.xResolution)},
      {TProperty::YResolution, ToDotsPerMetre(parameters.yResolution)},
  };
  JBIG2_Compress_Start(m_compressor, ReportTo(errorContext));
  for (const auto& [property, value] : page) JBIG2_Compress_Set_Property(*m_compressor, property, value);
  for (const auto& [property, value] : JBIG2::kLosslessSettings)
    JBIG2_Compress_Set_Property(*m_compressor, property, value);
}

size_t CJBIG2EncodeFilter::Write(std::span<const uint8_t> data) {
  if (!CanWrite() || m_row.empty()) return 0;
  size_t taken = 0;
  for (; data.size() - taken >= m_row.size(); taken += m_row.size()) {
    CopyInverted(data.subspan(taken, m_row.size()), m_row);
    if (JBIG2_Compress_Line(*m_compressor, m_row) < 0) break;
  }
  return Consumed(taken);
}

bool CJBIG2EncodeFilter::OnFinish() {
  const auto write = [&](std::span<const uint8_t> data, uint64_t) {
    return m_output->WriteAll(data) ? data.size() : 0;
  };
  JBIG2::TDocumentHandle document;
  return JBIG2_Compress_End(m_compressor, &document) >= 0 &&
         JBIG2_Document_Export_Document(*document, write, JBIG2::TExportFormat::PdfStream) >= 0;
}

}  // namespace ZEB
