// SPDX-License-Identifier: Apache-2.0
#include "imaging/codec_jbig2.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/checked_size.h"
#include "base/error.h"
#include "base/trace.h"
#include "imaging/sample_rows.h"
#include "imaging/stream_callbacks.h"

namespace PDF {
namespace {

using JBIG2::TProperty;

// Reads and writes bilevel pages through the JBIG2 library, whose negative statuses mean failure.
// For reading, the document stays open and LoadPage decodes one page into the page buffer. For
// writing, each page passes through its own compressor and is gathered in m_document, which
// reaches the output only in CloseFormat. JBIG2 uses 1 for black where the page buffer has 0, so
// the bits are flipped in both directions.
constexpr std::string_view kComponent = "JBig2 Codec";

// Memory that the codec could not get says nothing of the file, as with the library's own allocations.
JBIG2::TStatus PassOnMemory(JBIG2::TStatus status) {
  if (status == JBIG2::kOutOfMemory) ZEB::GetOutOfMemoryError().Throw();
  return status;
}

void TraceMessage(std::string_view text, JBIG2::TMessageLevel level) {
  if (text.empty()) return;
  if (level == JBIG2::TMessageLevel::Warning) {
    ZEB::TraceInfo(kComponent, "%s", text);
  } else {
    ZEB::TraceError(kComponent, "%s", text);
  }
}

// Adding 0.5 rounds to the nearest: 72 dots per inch are 2834.6 per metre and become 2835.
uint32_t ToDotsPerMetre(double dotsPerInch) { return ZEB::SaturatingCast<uint32_t>(dotsPerInch * 1000 / 25.4 + 0.5); }

}  // namespace

uint32_t CCodecJBIG2::GetProperty(TProperty property) const {
  // The status of the call is not looked at, so the value starts at 0, which GetResolution takes
  // as unknown.
  uint32_t value = 0;
  JBIG2_Document_Get_Property(*m_document, property, value);
  return value;
}

double CCodecJBIG2::GetResolution(TProperty property) const {
  const uint32_t dotsPerMetre = GetProperty(property);
  return dotsPerMetre == 0 ? kDefaultResolution : dotsPerMetre * kMetresPerInch;
}

bool CCodecJBIG2::OpenReader() {
  if (PassOnMemory(JBIG2_Document_Start(m_document, ReadFrom(m_input), TraceMessage)) < 0) return false;
  m_pageCount = static_cast<int>(GetProperty(TProperty::PageCount));
  return true;
}

bool CCodecJBIG2::LoadPage(int page) {
  // Pages count from 1 here and from 0 in the library.
  if (PassOnMemory(JBIG2_Document_Set_Page(*m_document, page - 1)) < 0) return false;
  m_description = {
      .width = static_cast<int>(GetProperty(TProperty::Width)),
      .height = static_cast<int>(GetProperty(TProperty::Height)),
      .bitsPerComponent = 1,
      .components = 1,
      .resolutionX = GetResolution(TProperty::XResolution),
      .resolutionY = GetResolution(TProperty::YResolution),
  };
  if (!AllocatePage()) return false;

  // A damaged page still counts, with what could be drawn.
  PassOnMemory(JBIG2_Document_Decompress_Page(*m_document, {}, [this](std::span<const uint8_t> row, uint32_t index) {
    // The decoder may deliver more rows, or longer ones, than the page has room for; the surplus
    // is dropped. The comparison is made for mixed signs, as the index is unsigned and the height
    // is not.
    if (std::cmp_greater_equal(index, m_description.height)) return;
    std::copy_n(row.begin(), std::min(row.size(), m_rowBytes), GetPageRow(index).begin());
  }));
  // Flips the whole buffer once, after decoding, so rows that were never delivered are flipped
  // too.
  Complement(m_page);
  return true;
}

bool CCodecJBIG2::BeginPage() {
  if (m_description.components != 1 || m_description.bitsPerComponent != 1) return false;
  const JBIG2::CSetting page[] = {
      {TProperty::Width, static_cast<uint32_t>(m_description.width)},
      {TProperty::Height, static_cast<uint32_t>(m_description.height)},
      {TProperty::XResolution, ToDotsPerMetre(m_description.resolutionX)},
      {TProperty::YResolution, ToDotsPerMetre(m_description.resolutionY)},
  };
  const auto apply = [this](const JBIG2::CSetting& setting) {
    return PassOnMemory(JBIG2_Compress_Set_Property(*m_compressor, setting.property, setting.value)) >= 0;
  };
  // The order matters: the start creates the compressor that `apply` dereferences. The first
  // refused setting ends the chain.
  return PassOnMemory(JBIG2_Compress_Start(m_compressor, nullptr)) >= 0 && std::ranges::all_of(page, apply) &&
         std::ranges::all_of(JBIG2::kLosslessSettings, apply);
}

bool CCodecJBIG2::WriteRow(int, std::span<const uint8_t> data) {
  // The caller's row is read-only, so a copy is flipped.
  std::vector<uint8_t> row(data.begin(), data.end());
  Complement(row);
  return PassOnMemory(JBIG2_Compress_Line(*m_compressor, row)) >= 0;
}

bool CCodecJBIG2::EndPage() {
  JBIG2::TDocumentHandle page;
  if (PassOnMemory(JBIG2_Compress_End(m_compressor, &page)) < 0) return false;
  // The first page's document becomes the collection itself; later pages are inserted behind those
  // already there.
  if (m_document) return PassOnMemory(JBIG2_Document_Insert_Page(*m_document, m_pageCount, *page, 0)) >= 0;
  m_document = std::move(page);
  return true;
}

bool CCodecJBIG2::CloseFormat() {
  // Taken out of the member first, so the codec is left without a document even if the export
  // fails. After reading, or when no page was finished, nothing is exported.
  const JBIG2::TDocumentHandle document = std::move(m_document);
  m_compressor.reset();
  CPageBufferCodec::CloseFormat();
  return !m_output || !document ||
         PassOnMemory(JBIG2_Document_Export_Document(*document, WriteTo(m_output), JBIG2::TExportFormat::File)) >= 0;
}

}  // namespace PDF
