// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "streams/file_stream.h"
#include "streams/stream.h"

namespace ZEB {

// A part of a file whose bytes are read from it in chunks when first used, so that a large part of which little is used
// costs only that little memory, and a file that another program cuts meanwhile gives zeros where it ends, where a
// mapping would fault. A file that another program rewrites in place meanwhile would give bytes of another file, so
// that is told too. Whoever reads bytes says first which ones with Fill; threads may share the bytes.
class CLazyFileBytes {
 public:
  // A page of memory, so that what is read costs no more than a mapping of the file would.
  static constexpr size_t kChunkSize = size_t{4} << 10;

  // Bytes of the file from `offset` on, read through a cursor of its own; null when the file has no second cursor, or
  // when too many such parts live already.
  static std::shared_ptr<CLazyFileBytes> Open(IByteStream& file, uint64_t offset, size_t length);
  CLazyFileBytes(CStreamPtr file, uint64_t offset, size_t length);
  CLazyFileBytes(const CLazyFileBytes&) = delete;
  CLazyFileBytes& operator=(const CLazyFileBytes&) = delete;
  ~CLazyFileBytes();

  // A number that stands for these bytes while they live, for whoever cannot afford to keep a pointer; 0 for none.
  uint32_t GetId() const { return m_id; }
  // The bytes that have the number, null for 0.
  static const CLazyFileBytes* Find(uint32_t id);

  // Of the whole length; bytes that were not filled are undefined.
  const uint8_t* GetData() const { return m_data.get(); }
  size_t GetLength() const { return m_length; }

  // Reads the chunks that hold `size` bytes from `offset` on and are not read yet. What lies beyond the end of the file
  // stays zero.
  void Fill(size_t offset, size_t size) const;
  // The same for bytes at `begin`, which lie within these.
  void FillFrom(const uint8_t* begin, size_t size) const { Fill(static_cast<size_t>(begin - GetData()), size); }
  void FillAll() const { Fill(0, m_length); }
  // The same for `width` bytes at each of `offsets`, in any order; the chunks that these need are read in runs, so that
  // many small parts close together cost a few reads where they would cost one each.
  void FillEach(std::span<const size_t> offsets, size_t width) const;
  // `size` bytes from `offset` on.
  struct CPart {
    size_t offset;
    size_t size;
  };
  // The same for parts of any size.
  void FillEach(std::span<const CPart> parts) const;
  // Whether a read came out short, so that the bytes hold zeros that are not those of the file, or the file was
  // rewritten since the bytes were taken, so that they may not all be of one file.
  bool WasCut() const { return m_cut.load(std::memory_order_acquire); }

 private:
  // Flags the chunks that hold `size` bytes from `offset` on.
  void Want(std::vector<bool>& chunks, size_t offset, size_t size) const;
  // Reads the runs of flagged chunks.
  void FillWanted(const std::vector<bool>& chunks) const;
  // Reads the chunks from `first` up to `end`.
  void ReadChunks(size_t first, size_t end) const;
  // Whether the file has another length or time of its last write than when the bytes were taken.
  bool HasFileChanged() const;
  void MarkCut(const char* message) const;

  const std::unique_ptr<uint8_t[]> m_data;
  const size_t m_length;
  const uint64_t m_offset;
  const size_t m_chunkCount;
  // One flag for each chunk, set once it is read.
  const std::unique_ptr<std::atomic<bool>[]> m_filled;
  mutable std::atomic<size_t> m_missing;
  mutable std::atomic<bool> m_cut{false};
  mutable std::mutex m_mutex;
  const SFileStamp m_stamp;
  const CStreamPtr m_file;
  uint32_t m_id = 0;
};

// The bytes, valid as long as the pointer lives.
inline std::shared_ptr<const uint8_t> ShareBytes(const std::shared_ptr<CLazyFileBytes>& bytes) {
  return bytes ? std::shared_ptr<const uint8_t>(bytes, bytes->GetData()) : nullptr;
}

}  // namespace ZEB
