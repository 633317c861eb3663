// SPDX-License-Identifier: Apache-2.0
#include "color/images/image_size_filter.h"

#include <algorithm>
#include <utility>

#include "base/error_context.h"
#include "color/spaces/color_space.h"

namespace PDF {
namespace {

using DOC::TColorSpaceFamily;

// Presents a source as a stream of exactly m_length bytes. OnRead caps each request at what
// remains, takes what ReadSource can get and pads the rest with m_fillByte. That byte is chosen
// once, at construction: the last palette index for an indexed space, 0 for DeviceCMYK or no
// space, otherwise 255, with an ICC-based space judged by its alternate. m_filling records that
// the source has ended, and stays set until Reset or a Seek to another position.
uint8_t ChooseFillByte(const CColorSpace* space) {
  if (!space) return 0;
  if (space->GetFamily() == TColorSpaceFamily::eICCBased && space->GetAlternateColorSpace()) {
    space = space->GetAlternateColorSpace();
  }
  if (space->GetFamily() == TColorSpaceFamily::eIndexed) {
    const size_t lookupSize = space->GetLookup().size();
    return lookupSize == 0 ? 0 : static_cast<uint8_t>(lookupSize / space->GetBaseComponentCount() - 1);
  }
  return space->GetFamily() == TColorSpaceFamily::eDeviceCMYK ? 0 : 255;
}

}  // namespace

CImageSizeFilter::CImageSizeFilter(ZEB::CStreamPtr source, ZEB::IErrorContext* errorContext, int64_t size,
                                   const CColorSpace* colorSpace)
    : CFilter(std::move(source), errorContext), m_fillByte(ChooseFillByte(colorSpace)) {
  // A negative size counts as 0, as OnRead would turn a negative remainder into a huge unsigned
  // one.
  m_length = std::max<int64_t>(size, 0);
}

bool CImageSizeFilter::Reset() {
  // m_reported stays set, so a second pass does not repeat the report.
  m_filling = false;
  return CFilter::Reset() && m_stream && m_stream->Reset();
}

bool CImageSizeFilter::Skip(int64_t count) {
  const std::optional<int64_t> position = count == ZEB::kToEnd ? m_length : ZEB::OffsetPosition(m_position, count);
  return position && Seek(*position);
}

bool CImageSizeFilter::Seek(int64_t position) {
  const int64_t previous = m_position;
  if (!m_stream || !CFilter::Seek(position)) return false;
  if (m_position == previous) return true;
  // Going forward, a source that cannot follow has merely ended.
  m_filling = !m_stream->Seek(m_position);
  return !m_filling || m_position > previous;
}

size_t CImageSizeFilter::OnRead(std::span<uint8_t> buffer) {
  buffer = buffer.first(std::min<uint64_t>(buffer.size(), m_length - m_position));
  std::ranges::fill(buffer.subspan(m_filling ? 0 : ReadSource(buffer)), m_fillByte);
  return AdvancePosition(buffer.size());
}

size_t CImageSizeFilter::ReadSource(std::span<uint8_t> buffer) {
  size_t total = 0;
  // A short read does not mean the end; only a read of 0 bytes does.
  while (total < buffer.size() && !m_filling) {
    const size_t count = m_stream ? m_stream->OnRead(buffer.subspan(total)) : 0;
    total += count;
    m_filling = count == 0;
  }
  // If 150 more bytes arrive at position 600 of 1000, l2 is 750.
  if (m_filling && m_errorContext && !std::exchange(m_reported, true)) {
    ZEB::ReportError(m_errorContext, PDF_E_IMAGEDATA,
                     {{"l1", static_cast<uint64_t>(m_length)}, {"l2", static_cast<uint64_t>(m_position) + total}});
  }
  return total;
}

}  // namespace PDF
