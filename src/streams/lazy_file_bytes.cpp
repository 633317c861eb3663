// SPDX-License-Identifier: Apache-2.0
#include "streams/lazy_file_bytes.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "base/trace.h"
#include "streams/file_stream.h"

namespace ZEB {
namespace {

// Reads a part of a file into memory chunk by chunk, as callers ask for ranges. Fill reads what is
// missing under the mutex and publishes it through atomic flags, so bytes that are already there
// cost no lock; both FillEach forms flag chunks first and pass each run of them to Fill. Each
// object also takes a slot in a table of live parts, by whose number Find returns it until it is
// destroyed.
constexpr char kTraceComponent[] = "Stream";

// The parts that live, by their number; slot 0 is none.
constexpr uint32_t kMaxLiveCount = 4096;
std::atomic<const CLazyFileBytes*> g_live[kMaxLiveCount + 1];
// Keeps two registrations from taking the same slot; Find and the destructor work without it.
std::mutex g_liveMutex;
// Moves on round the table, so a freed number is not given out again at once.
uint32_t g_nextSlot = 1;

uint32_t Register(const CLazyFileBytes* bytes) {
  const std::lock_guard lock(g_liveMutex);
  for (uint32_t tried = 0; tried < kMaxLiveCount; ++tried) {
    const uint32_t slot = g_nextSlot;
    // Slots run from 1 to 4096: 4095 is followed by 4096, and 4096 by 1.
    g_nextSlot = slot % kMaxLiveCount + 1;
    if (g_live[slot].load(std::memory_order_relaxed) == nullptr) {
      g_live[slot].store(bytes, std::memory_order_release);
      return slot;
    }
  }
  // All slots are taken; Open then gives up the new object and returns null.
  return 0;
}

// A stream that is not a CFileStream has only its length to compare, so a rewrite of the same
// length goes unnoticed there.
SFileStamp GetStamp(IByteStream& file) {
  const auto* onDisk = dynamic_cast<const CFileStream*>(&file);
  return onDisk ? onDisk->GetStamp() : SFileStamp{file.GetLength(), std::nullopt};
}

}  // namespace

const CLazyFileBytes* CLazyFileBytes::Find(uint32_t id) {
  return id == 0 || id > kMaxLiveCount ? nullptr : g_live[id].load(std::memory_order_acquire);
}

std::shared_ptr<CLazyFileBytes> CLazyFileBytes::Open(IByteStream& file, uint64_t offset, size_t length) {
  CStreamPtr cursor = file.Duplicate();
  if (!IsUsable(cursor) || !cursor->IsSeekable()) return nullptr;
  auto bytes = std::make_shared<CLazyFileBytes>(std::move(cursor), offset, length);
  return bytes->m_id != 0 ? bytes : nullptr;
}

// The memory is not touched before it is filled, so the system does not back what is never read.
CLazyFileBytes::CLazyFileBytes(CStreamPtr file, uint64_t offset, size_t length)
    : m_data(std::make_unique_for_overwrite<uint8_t[]>(length)),
      m_length(length),
      m_offset(offset),
      m_chunkCount((length + kChunkSize - 1) / kChunkSize),
      m_filled(std::make_unique<std::atomic<bool>[]>(m_chunkCount)),
      m_missing(m_chunkCount),
      m_stamp(GetStamp(*file)),
      m_file(std::move(file)),
      m_id(Register(this)) {}

CLazyFileBytes::~CLazyFileBytes() {
  if (m_id != 0) g_live[m_id].store(nullptr, std::memory_order_release);
}

void CLazyFileBytes::Fill(size_t offset, size_t size) const {
  // Once no chunk is missing, this one load is the whole cost of a call.
  if (m_missing.load(std::memory_order_acquire) == 0 || size == 0 || offset >= m_length) return;
  const size_t first = offset / kChunkSize;
  // The size is clamped before it is added, so a huge one cannot overflow. With offset 4000 and
  // size 200, end is (4200 + 4095) / 4096 = 2, so chunks 0 and 1 are needed.
  const size_t end = (offset + std::min(size, m_length - offset) + kChunkSize - 1) / kChunkSize;
  const auto isFilled = [this](size_t chunk) { return m_filled[chunk].load(std::memory_order_acquire); };
  size_t chunk = first;
  while (chunk < end && isFilled(chunk)) ++chunk;
  if (chunk == end) return;

  // Runs of chunks that are missing are read at once.
  const std::lock_guard lock(m_mutex);
  while (chunk < end) {
    // Checked again under the lock, since another thread may have read the chunk in the meantime.
    if (isFilled(chunk)) {
      ++chunk;
      continue;
    }
    size_t runEnd = chunk + 1;
    while (runEnd < end && !isFilled(runEnd)) ++runEnd;
    ReadChunks(chunk, runEnd);
    // Set only after the bytes are in place: a thread that sees the flag reads them without the
    // lock. Chunks filled with zeros after a short read count as filled too and are not tried
    // again.
    for (size_t filled = chunk; filled < runEnd; ++filled) m_filled[filled].store(true, std::memory_order_release);
    // Lowered after the flags, so zero means that every chunk is in place.
    m_missing.fetch_sub(runEnd - chunk, std::memory_order_release);
    chunk = runEnd;
  }
}

void CLazyFileBytes::FillEach(std::span<const size_t> offsets, size_t width) const {
  if (m_missing.load(std::memory_order_acquire) == 0 || width == 0) return;
  std::vector<bool> wanted(m_chunkCount);
  for (const size_t offset : offsets) Want(wanted, offset, width);
  FillWanted(wanted);
}

void CLazyFileBytes::FillEach(std::span<const CPart> parts) const {
  if (m_missing.load(std::memory_order_acquire) == 0) return;
  std::vector<bool> wanted(m_chunkCount);
  for (const CPart& part : parts) Want(wanted, part.offset, part.size);
  FillWanted(wanted);
}

void CLazyFileBytes::Want(std::vector<bool>& chunks, size_t offset, size_t size) const {
  if (size == 0 || offset >= m_length) return;
  // The last chunk is included: offset 4096 and size 4096 give 8191 / 4096 = 1, so chunk 1 alone
  // is flagged.
  const size_t last = (offset + std::min(size, m_length - offset) - 1) / kChunkSize;
  for (size_t chunk = offset / kChunkSize; chunk <= last; ++chunk) chunks[chunk] = true;
}

void CLazyFileBytes::FillWanted(const std::vector<bool>& chunks) const {
  for (size_t chunk = 0; chunk < m_chunkCount;) {
    if (!chunks[chunk]) {
      ++chunk;
      continue;
    }
    size_t runEnd = chunk + 1;
    while (runEnd < m_chunkCount && chunks[runEnd]) ++runEnd;
    // The run may reach past the end of the part, which Fill clamps; chunks read earlier are
    // skipped there.
    Fill(chunk * kChunkSize, (runEnd - chunk) * kChunkSize);
    chunk = runEnd;
  }
}

// The caller holds m_mutex, because all threads share the one file cursor.
void CLazyFileBytes::ReadChunks(size_t first, size_t end) const {
  const size_t begin = first * kChunkSize;
  const std::span<uint8_t> bytes(m_data.get() + begin, std::min(end * kChunkSize, m_length) - begin);
  size_t read = 0;
  // After a failed seek nothing counts as read, and the whole range becomes zeros.
  if (m_file->Seek(static_cast<int64_t>(m_offset + begin))) read = m_file->ReadBlock(bytes);
  if (read < bytes.size()) {
    std::memset(bytes.data() + read, 0, bytes.size() - read);
    // Compared after the read, so a change that came during it is noticed as well.
    MarkCut("File %S ends before the bytes that were read of it.");
  } else if (HasFileChanged()) {
    MarkCut("File %S changed while it was read.");
  }
}

bool CLazyFileBytes::HasFileChanged() const { return GetStamp(*m_file) != m_stamp; }

void CLazyFileBytes::MarkCut(const char* message) const {
  // The exchange lets only the first cause be traced, however many reads or threads find one.
  if (!m_cut.exchange(true, std::memory_order_acq_rel)) TraceError(kTraceComponent, message, m_file->GetFileName());
}

}  // namespace ZEB
