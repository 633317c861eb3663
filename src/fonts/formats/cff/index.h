// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace ZEB {
class CByteWriter;
class CLazyFileBytes;
}  // namespace ZEB

namespace CFF {

inline constexpr char kTraceComponent[] = "CFF";

// A run of bytes that never changes. Copies and slices share their storage, so a font that was read from a file is one
// buffer, however many charstrings it has. Bytes that are read from their file when first used are read as far as a
// slice or a GetBytes asks for them.
class CData {
 public:
  static constexpr size_t kMaxEntrySize = 65536;

  CData() = default;
  explicit CData(std::vector<uint8_t> bytes);
  explicit CData(std::span<const uint8_t> bytes) : CData(std::vector(bytes.begin(), bytes.end())) {}
  explicit CData(std::string_view text) : CData(std::vector<uint8_t>(text.begin(), text.end())) {}
  // Bytes that someone else keeps alive, and that nobody changes while `bytes` lives; `lazy`, which `bytes` keeps
  // alive, reads them when they are first used.
  CData(std::shared_ptr<const uint8_t> bytes, size_t size, const ZEB::CLazyFileBytes* lazy = nullptr);

  std::span<const uint8_t> GetBytes() const {
    if (m_lazyId != 0) Fill(0, m_size);
    return {m_bytes.get(), m_size};
  }
  // Up to `size` bytes from `offset` on, as far as the data go.
  std::span<const uint8_t> GetBytes(size_t offset, size_t size) const;
  // What reads the bytes as they are used, kept alive for whoever holds the pointer; null for bytes that are all there.
  std::shared_ptr<const ZEB::CLazyFileBytes> ShareLazyBytes() const;
  // Up to the first zero byte.
  std::string_view GetText() const;
  // Where the bytes are read from their file when first used, those that read them and the offset of the first;
  // null otherwise.
  const ZEB::CLazyFileBytes* FindLazyBytes(size_t& offset) const;
  size_t GetSize() const { return m_size; }
  bool IsEmpty() const { return m_size == 0; }
  bool operator==(const CData& other) const { return std::ranges::equal(GetBytes(), other.GetBytes()); }

  // New bytes are zero.
  void SetSize(size_t size);
  void Clear() { *this = CData(); }

  // Becomes a slice of the file. False when that lies outside it, or exceeds kMaxEntrySize.
  bool Read(const CData& file, int64_t offset, int64_t size);
  void Write(ZEB::CByteWriter& output) const;

 private:
  void Fill(size_t offset, size_t size) const;

  // A font has tens of thousands of charstrings, and copies of them, so the size is no more than a CFF offset can
  // reach, and the bytes that are read as they are used are known by their number.
  std::shared_ptr<const uint8_t> m_bytes;
  uint32_t m_size = 0;
  uint32_t m_lazyId = 0;
};

// An INDEX: a list of byte strings (Technical Note 5176, section 5).
class CIndex {
 public:
  static constexpr size_t kMaxCount = 65535;

  size_t GetCount() const { return m_entries.size(); }
  bool IsEmpty() const { return m_entries.empty(); }
  CData& operator[](size_t index) { return m_entries[index]; }
  const CData& operator[](size_t index) const { return m_entries[index]; }
  auto begin() const { return m_entries.begin(); }
  auto end() const { return m_entries.end(); }
  bool operator==(const CIndex&) const = default;

  // New entries are empty.
  void SetCount(size_t count) { m_entries.resize(count); }
  void Add(CData entry) { m_entries.push_back(std::move(entry)); }

  // The number of bytes that Write writes.
  size_t GetSize() const;
  // Reads at once, where the bytes are read from their file when first used, those of every entry that is not empty.
  // Entries close together cost one read of the file between them, where each would cost its own; no part of the file
  // that no entry touches is read.
  void FillEntries() const;
  // Reads the INDEX at `position`, which is moved behind it.
  bool Read(const CData& file, int64_t& position);
  void Write(ZEB::CByteWriter& output) const;
  // The count and the offsets, which the entries follow.
  void WriteHeader(ZEB::CByteWriter& output) const;

 private:
  size_t GetDataSize() const;

  std::vector<CData> m_entries;
};

}  // namespace CFF
