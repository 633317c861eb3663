// SPDX-License-Identifier: Apache-2.0
#include "streams/filter.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/error_context.h"

namespace ZEB {

// Keeps the positions of streams that wrap another one: decoders that are read, encoders that are
// written and then finished, and cursors over a shared stream. The base moves only its own
// position and takes the wrapped stream's length once, when it is built, or 0 when that stream is
// unusable. Decoders reach a position by decoding up to it, whereas cursors seek the wrapped
// stream just before a transfer.
CFilter::CFilter(CStreamPtr stream, IErrorContext* errorContext)
    : m_stream(std::move(stream)),
      m_length(IsUsable(m_stream) ? m_stream->GetLength() : 0),
      m_errorContext(errorContext) {}

bool CFilter::Reset() {
  m_position = 0;
  return true;
}

bool CFilter::Skip(int64_t count) {
  const int64_t target = count == kToEnd ? m_length : OffsetPosition(m_position, count).value_or(kUnknownLength);
  if (target == kUnknownLength) return false;
  m_position = target;
  return true;
}

// A known length caps the position: seeking to 500 in 300 bytes lands at 300. Without one, kToEnd
// stays negative and fails.
bool CFilter::Seek(int64_t position) {
  if (m_length != kUnknownLength) position = std::min(ResolvePosition(position, m_length), m_length);
  if (position < 0) return false;
  m_position = position;
  return true;
}

void CFilter::ReportError(uint32_t code) const { ZEB::ReportError(m_errorContext, code); }

bool CDecodeFilter::Reset() {
  m_endOfData = false;
  m_position = 0;
  return m_stream && m_stream->Reset();
}

// OnRead advances the position, so the loop only counts down. With blocks of 4096, full reads skip
// 10000 as 4096, 4096 and 1808. Data that end sooner give false.
bool CDecodeFilter::Skip(int64_t count) {
  if (count == 0) return true;
  if (count == kToEnd) return SkipToEnd() && m_stream && m_stream->Skip(kToEnd);
  if (count < 0) return false;

  auto remaining = static_cast<size_t>(count);
  std::vector<uint8_t> scratch(std::min(GetBlockSize(), remaining));
  while (remaining != 0) {
    const size_t read = OnRead(std::span(scratch).first(std::min(scratch.size(), remaining)));
    if (read == 0) {
      m_endOfData = true;
      return false;
    }
    remaining -= read;
  }
  return true;
}

// From position 100, a seek to 150 decodes 50 more, but a seek to 40 resets and decodes 40 from
// the start.
bool CDecodeFilter::Seek(int64_t position) {
  if (position < 0) return false;
  if (position >= m_position) return Skip(position - m_position);
  // A filter that makes up its data has no source whose reset could fail.
  return (Reset() || !m_stream) && Skip(position);
}

bool CEncodeFilter::Finish() noexcept {
  try {
    // Marked as finished before OnFinish runs, so that a throw there leads to no second try and
    // m_complete stays false.
    if (!std::exchange(m_finished, true)) m_complete = IsValid() && OnFinish();
    return FlushTarget() && m_complete && !HasWriteFailed();
  } catch (const std::bad_alloc&) {
    m_hasRunOutOfMemory = true;
  } catch (const IError& error) {
    m_hasRunOutOfMemory = error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE;
  } catch (...) {
  }
  return false;
}

bool FinishEncoding(const CStreamPtr& stream) {
  const auto filter = DynamicCast<CEncodeFilter>(stream);
  if (!filter || filter->Finish()) return true;
  if (filter->HasRunOutOfMemory()) GetOutOfMemoryError().Throw();
  return false;
}

CDelegateFilter::CDelegateFilter(CStreamPtr stream, std::u16string_view name)
    : CFilter(std::move(stream)), m_name(name) {}

bool CDelegateFilter::Skip(int64_t count) {
  // The shared stream may have grown through another cursor, so the length is taken anew.
  m_length = GetLength();
  return CFilter::Skip(count);
}

bool CDelegateFilter::Seek(int64_t position) {
  if (position < 0) {
    m_length = GetLength();
    return CFilter::Seek(position);
  }
  m_position = position;
  return true;
}

size_t CDelegateFilter::ReadSome(std::span<uint8_t> buffer) {
  if (!m_stream) return 0;
  // A stream that refuses to seek can still be read in order while it already stands at this
  // position.
  if (!m_stream->Seek(m_position) && m_stream->Tell() != m_position) return kReadFailed;
  const size_t count = m_stream->ReadSome(buffer);
  return count == kReadFailed ? count : AdvancePosition(count);
}

size_t CDelegateFilter::Write(std::span<const uint8_t> data) {
  return m_stream && m_stream->Seek(m_position) ? AdvancePosition(m_stream->Write(data)) : 0;
}

std::u16string_view CDelegateFilter::GetFileName() const {
  return m_name.empty() && m_stream ? m_stream->GetFileName() : m_name;
}

CStreamPtr CDelegateFilter::Duplicate() { return MakeObject<CDelegateFilter>(m_stream); }

}  // namespace ZEB
