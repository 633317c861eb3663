// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/flate.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

#include "base/ascii.h"
#include "base/checked_size.h"
#include "base/error.h"
#include "base/error_codes.h"
#include "base/error_context.h"
#include "base/tls_error.h"
#include "platform/thread_end.h"
#include "streams/filters/flate_error.h"

namespace ZEB {
namespace {

constexpr int kMemoryLevel = 9;
constexpr size_t kMaxTransfer = std::numeric_limits<uInt>::max();

// The work areas of zlib kept by a thread for its next stream. A conversion compresses and decodes some hundred
// streams, most of them small: taking a deflater's areas (its window, hash chains and pending output, 390 KiB)
// from the heap anew each time costs more than the compression, and when the heap returns them to the system, every
// stream faults them in again and the threads of the process wait for the mappings to be flushed. zlib sets up every
// area it is given, so a stream compresses to the same bytes as with fresh memory.
//
// A thread keeps at most the areas of one deflater and one inflater, and at most 16 threads keep any at the same time,
// so that a process with a large pool of threads that once compressed holds no more than 8 MiB. What a thread keeps is
// freed when it ends. The list itself has no destructor: a stream that a thread ends or begins after that (one held by
// another thread-local object, or by a static object at exit) takes and frees its areas from the heap.
class CZlibAreas {
 public:
  static void* Allocate(void* /*opaque*/, unsigned items, unsigned size) {
    const std::optional<size_t> bytes = CheckedAllocationSize(items, size);
    if (!bytes) return nullptr;
    SArea* area = t_kept.Take(*bytes);
    if (!area) area = static_cast<SArea*>(std::malloc(sizeof(SArea) + *bytes));
    if (!area) return nullptr;
    area->size = *bytes;
    return area + 1;
  }

  static void Free(void* /*opaque*/, void* address) {
    if (!address) return;
    SArea* area = static_cast<SArea*>(address) - 1;
    if (!t_kept.Keep(area)) std::free(area);
  }

 private:
  // Followed by the bytes that zlib uses; the header keeps them aligned as malloc aligns.
  struct alignas(std::max_align_t) SArea {
    size_t size;
  };

  // A deflater of window bits 15 and memory level 9 takes five areas of 390 KiB in all, an inflater two of 39 KiB.
  static constexpr size_t kMostKept = 8;
  static constexpr size_t kMostKeptBytes = 512 * 1024;
  // Threads that may keep areas at the same time.
  static constexpr int kMostKeepingThreads = 16;
  static inline std::atomic<int> s_keepingThreads{0};

  struct SKept {
    SArea* Take(size_t size) {
      for (size_t i = 0; i < count; ++i) {
        if (areas[i]->size == size) {
          SArea* area = areas[i];
          areas[i] = areas[--count];
          bytes -= size;
          return area;
        }
      }
      return nullptr;
    }

    bool Keep(SArea* area) {
      if (count == kMostKept || bytes + area->size > kMostKeptBytes || !MayKeep()) return false;
      areas[count++] = area;
      bytes += area->size;
      return true;
    }

    // Takes one of the process's places for a keeping thread on first use, and arranges for it to be given back. A
    // thread whose end cannot be arranged for, as where memory has run out, keeps nothing.
    bool MayKeep() {
      static Platform::CThreadEndCall releaseAtEnd([](void* /*kept*/) { t_kept.Release(); });
      if (state == EState::Keeping) return true;
      if (state == EState::Ended) return false;
      int keeping = s_keepingThreads.load(std::memory_order_relaxed);
      do {
        if (keeping >= kMostKeepingThreads) return false;
      } while (!s_keepingThreads.compare_exchange_weak(keeping, keeping + 1, std::memory_order_relaxed));
      if (!releaseAtEnd.Arrange(this)) {
        s_keepingThreads.fetch_sub(1, std::memory_order_relaxed);
        return false;
      }
      state = EState::Keeping;
      return true;
    }

    void Release() {
      for (size_t i = 0; i < count; ++i) std::free(areas[i]);
      count = 0;
      bytes = 0;
      if (state == EState::Keeping) s_keepingThreads.fetch_sub(1, std::memory_order_relaxed);
      state = EState::Ended;
    }

    enum class EState : uint8_t { Idle, Keeping, Ended };
    std::array<SArea*, kMostKept> areas;
    size_t count;
    size_t bytes;
    EState state;
  };

  static constinit inline thread_local SKept t_kept{};
};

std::unique_ptr<z_stream> MakeZlibStream() {
  auto zlib = std::make_unique<z_stream>();
  zlib->zalloc = CZlibAreas::Allocate;
  zlib->zfree = CZlibAreas::Free;
  return zlib;
}

int GetWindowBits(FlateFormat format) { return format == FlateFormat::Raw ? -MAX_WBITS : MAX_WBITS; }

void SetInput(z_stream& zlib, std::span<const uint8_t> input) {
  zlib.next_in = input.data();
  zlib.avail_in = static_cast<uInt>(input.size());
}

void SetOutput(z_stream& zlib, std::span<uint8_t> output) {
  zlib.next_out = output.data();
  zlib.avail_out = static_cast<uInt>(output.size());
}

// Reports a failure of zlib, and says whether there was none. Memory that runs out is no damage of the data.
bool Check(int status, IErrorContext* errorContext) {
  if (status == Z_MEM_ERROR) GetOutOfMemoryError().Throw();
  if (status < 0) ReportError(errorContext, CFlateError(status));
  return status >= 0;
}

// zlib tells a failed checksum from damaged data by its message alone (RFC 1950, 2.2: the Adler-32 of the data).
bool IsChecksumFailure(const z_stream& zlib) {
  const std::string_view message = zlib.msg ? zlib.msg : "";
  return message == "incorrect data check" || message == "incorrect length check";
}

void ReportDataError(bool checksumFailed, IErrorContext* errorContext) {
  CFlateError error(Z_DATA_ERROR);
  if (checksumFailed) error.AddProperty(kFlateChecksumProperty, std::string_view("1"));
  ReportError(errorContext, error);
}

size_t FailIncomplete() {
  CTLSError::SetCode(ZEB_E_STREAM_LENGTH);
  return kReadFailed;
}

}  // namespace

CFlateDecodeFilter::CFlateDecodeFilter(CStreamPtr source, IErrorContext* errorContext, FlateFormat format,
                                       FlateIntegrity integrity)
    : CDecodeFilter(std::move(source), errorContext), m_format(format), m_integrity(integrity) {
  if (IsUsable(m_stream)) m_zlib = MakeZlibStream();
}

CFlateDecodeFilter::~CFlateDecodeFilter() { StopInflating(); }

bool CFlateDecodeFilter::StartInflating() {
  m_input.resize(std::min(m_stream->GetBlockSize(), kMaxTransfer));
  m_filled = 0;
  m_status = inflateInit2(m_zlib.get(), GetWindowBits(m_format));
  m_isInflating = Check(m_status, m_errorContext);
  m_endOfData = !m_isInflating;
  return m_isInflating;
}

// What the data left in zlib's fields, such as the input it did not use, stays for the caller to ask.
void CFlateDecodeFilter::StopInflating() {
  if (!std::exchange(m_isInflating, false)) return;
  inflateEnd(m_zlib.get());
  std::vector<uint8_t>().swap(m_input);
}

bool CFlateDecodeFilter::Reset() {
  if (m_zlib) {
    SetInput(*m_zlib, {});
    m_outputPending = false;
    m_damaged = false;
    // Naming the format again undoes a search for a flush point, which turns the header and checksum off.
    m_status = m_isInflating ? inflateReset2(m_zlib.get(), GetWindowBits(m_format)) : Z_OK;
    if (!Check(m_status, m_errorContext)) {
      m_endOfData = true;
      return false;
    }
  }
  return CDecodeFilter::Reset();
}

size_t CFlateDecodeFilter::ReadSome(std::span<uint8_t> buffer) {
  if (buffer.empty()) return 0;
  // Without a usable source there is no zlib state to decode with.
  if (!m_zlib) return kReadFailed;
  if (m_endOfData) return IsIncomplete() ? FailIncomplete() : 0;
  if (!m_isInflating && !StartInflating()) return kReadFailed;
  buffer = buffer.first(std::min(buffer.size(), kMaxTransfer));
  SetOutput(*m_zlib, buffer);
  bool sourceFailed = false;
  while (m_zlib->avail_out != 0 && !m_endOfData && !sourceFailed) {
    if (m_zlib->avail_in != 0 || m_outputPending) {
      Inflate();
    } else {
      sourceFailed = RefillInput() == kReadFailed;
    }
  }
  const size_t count = buffer.size() - m_zlib->avail_out;
  if (count == 0 && IsIncomplete()) return FailIncomplete();
  return count == 0 && sourceFailed ? kReadFailed : AdvancePosition(count);
}

bool CFlateDecodeFilter::IsIncomplete() const {
  return m_integrity == FlateIntegrity::Whole && m_endOfData && m_status != Z_STREAM_END;
}

bool CFlateDecodeFilter::IsCutShort() const {
  // Damage is reported where it is met, and a checksum that fails comes after the end mark. Writers give an empty
  // file no data at all.
  if (!m_zlib || !m_endOfData || m_status == Z_STREAM_END || m_damaged || m_zlib->total_in == 0) return false;
  if (m_format == FlateFormat::Raw) return true;
  // zlib keeps the checksum of what it has decoded: given to a copy of the state, it ends the data when nothing but
  // the checksum was missing. When part of the checksum, or a line end behind data without one, was taken already,
  // the check fails instead, which zlib makes only once every byte has been decoded. A copy that gets no memory tells
  // nothing of the data.
  z_stream probe{};
  const int copied = inflateCopy(&probe, m_zlib.get());
  if (copied == Z_MEM_ERROR) GetOutOfMemoryError().Throw();
  if (copied != Z_OK) return true;
  const uLong sum = m_zlib->adler;
  const std::array<uint8_t, 4> trailer = {static_cast<uint8_t>(sum >> 24), static_cast<uint8_t>(sum >> 16),
                                          static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum)};
  std::array<uint8_t, 64> output;
  SetInput(probe, trailer);
  SetOutput(probe, output);
  const int status = inflate(&probe, Z_FINISH);
  // The bytes of the trailer that the check did not need are those that the data had given it already.
  const bool isEnded = status == Z_STREAM_END ||
                       (status == Z_DATA_ERROR && IsChecksumFailure(probe) && IsChecksumStart(trailer, probe.avail_in));
  const bool isComplete = isEnded && probe.avail_out == output.size();
  inflateEnd(&probe);
  return !isComplete;
}

int CFlateDecodeFilter::GetCutShortStatus() { return Z_BUF_ERROR; }

bool CFlateDecodeFilter::IsChecksumStart(std::span<const uint8_t> checksum, size_t count) const {
  // Bytes that the data hold in the place of the checksum are part of it, or white space before "endstream". Others,
  // such as those of "endstream" that the last block of data cut short took for its own, do not end whole data.
  if (count > m_filled) return false;
  const std::span<const uint8_t> taken = std::span(m_input).first(m_filled).last(count);
  const bool isSpace = std::ranges::all_of(taken, [](uint8_t byte) { return IsSpace(byte); });
  return isSpace || std::ranges::equal(taken, checksum.first(count));
}

int64_t CFlateDecodeFilter::GetConsumedSize() const { return m_zlib ? m_stream->Tell() - m_zlib->avail_in : 0; }

size_t CFlateDecodeFilter::RefillInput() {
  const size_t count = m_stream->ReadSome(m_input);
  SetInput(*m_zlib, std::span(m_input).first(ZeroIfFailed(count)));
  if (count != 0 && count != kReadFailed) m_filled = count;
  m_endOfData = count == 0;
  return count;
}

void CFlateDecodeFilter::Inflate() {
  const int status = inflate(m_zlib.get(), Z_SYNC_FLUSH);
  // zlib can hold decoded bytes back when the output is full, though it has used all its input.
  m_outputPending = m_zlib->avail_out == 0;
  if (status == Z_BUF_ERROR && m_zlib->avail_in == 0) return;

  m_status = status;
  if (status == Z_DATA_ERROR && m_integrity == FlateIntegrity::Lenient) {
    m_outputPending = false;
    m_damaged = true;
    const bool checksumFailed = IsChecksumFailure(*m_zlib);
    m_status = inflateSync(m_zlib.get());
    if (m_status != Z_OK) ReportDataError(checksumFailed, m_errorContext);
  } else if (status != Z_OK) {
    Check(status, m_errorContext);
    m_endOfData = true;
    if (status == Z_STREAM_END) StopInflating();
  }
}

bool HasFlateDataCutShort(const IByteStream* decoded) {
  for (const IByteStream* stream = decoded; stream;) {
    const auto* filter = dynamic_cast<const CFilter*>(stream);
    if (!filter) return false;
    if (const auto* flate = dynamic_cast<const CFlateDecodeFilter*>(filter); flate && flate->IsCutShort()) return true;
    stream = filter->GetWrappedStream().Get();
  }
  return false;
}

CFlateEncodeFilter::CFlateEncodeFilter(CStreamPtr target, IErrorContext* errorContext, FlateFormat format,
                                       FlateLevel level)
    : CEncodeFilter(std::move(target), errorContext) {
  if (!IsUsable(m_stream)) return;
  m_output.resize(std::clamp<size_t>(m_stream->GetBlockSize(), 1, kMaxTransfer));
  m_zlib = MakeZlibStream();
  m_status = deflateInit2(m_zlib.get(), level == FlateLevel::Fast ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION, Z_DEFLATED,
                          GetWindowBits(format), kMemoryLevel, Z_DEFAULT_STRATEGY);
  Check(m_status, m_errorContext);
  SetOutput(*m_zlib, m_output);
}

CFlateEncodeFilter::~CFlateEncodeFilter() {
  Finish();
  if (!m_zlib) return;
  const int status = deflateEnd(m_zlib.get());
  // A report that itself fails, as where memory has run out, must not end the process from a destructor; the failed
  // finish is noted already.
  try {
    Check(status, m_errorContext);
  } catch (...) {
  }
}

size_t CFlateEncodeFilter::Write(std::span<const uint8_t> data) {
  if (data.empty() || m_writeFailed) return 0;
  // A filter whose zlib state failed, or that never got one, cannot compress.
  if (!IsValid()) {
    Check(Z_STREAM_ERROR, m_errorContext);
    return 0;
  }
  if (!CanWrite()) return 0;
  data = data.first(std::min(data.size(), kMaxTransfer));
  SetInput(*m_zlib, data);
  while (m_zlib->avail_in != 0 && Deflate(Z_NO_FLUSH)) {
  }
  const size_t count = data.size() - m_zlib->avail_in;
  SetInput(*m_zlib, {});
  return AdvancePosition(count);
}

bool CFlateEncodeFilter::OnFinish() {
  try {
    while (m_status != Z_STREAM_END && Deflate(Z_FINISH)) {
    }
    return FlushOutput() && m_status == Z_STREAM_END;
  } catch (const std::bad_alloc&) {
    // Memory that the target was refused is no fault of the data: the caller passes on the memory error.
    m_writeFailed = true;
    throw;
  } catch (const IError& error) {
    m_writeFailed = true;
    if (error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE) throw;
    return Check(Z_STREAM_ERROR, m_errorContext);
  } catch (...) {
    m_writeFailed = true;
    return Check(Z_STREAM_ERROR, m_errorContext);
  }
}

bool CFlateEncodeFilter::Deflate(int flush) {
  if (m_zlib->avail_out == 0 && !FlushOutput()) return false;
  m_status = deflate(m_zlib.get(), flush);
  return Check(m_status, m_errorContext);
}

bool CFlateEncodeFilter::FlushOutput() {
  const std::span<const uint8_t> filled = std::span(m_output).first(m_output.size() - m_zlib->avail_out);
  m_writeFailed = m_writeFailed || !m_stream->WriteAll(filled);
  if (!m_writeFailed) SetOutput(*m_zlib, m_output);
  return !m_writeFailed;
}

}  // namespace ZEB
