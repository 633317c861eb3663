// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace ZEB {
template <typename T>
class IBasicStream;
class CLazyFileBytes;
}  // namespace ZEB

namespace TTF {

class CTTF;

using Stream = ZEB::IBasicStream<uint8_t>;

// The four bytes of a table tag as a big-endian number, so that tags sort as their bytes do.
using TTag = uint32_t;

constexpr TTag MakeTag(std::string_view name) {
  TTag tag = 0;
  for (const char c : name) tag = tag << 8 | static_cast<uint8_t>(c);
  return tag;
}

// 1.0 as a 16.16 fixed-point number: the version of most tables.
constexpr uint32_t kFixedOne = 0x00010000;

constexpr char kTraceComponent[] = "TTF";

// The bytes of one table of an sfnt font, with a big-endian cursor. Subclasses add the parsed fields.
//
// A table is written byte for byte as it was read, unless it is empty or marked for rewriting: then it is regenerated
// from its fields. Whoever changes a field has to mark the table.
//
// Bytes that are shared (with a mapped file, or with whoever took them by ShareData) are never changed in place: the
// table copies them before its first change. Shared bytes that are read from their file when first used are read as
// the cursor reaches them, and all at once for whoever takes them all.
class CTable {
 public:
  // The position after a read beyond the end; further reads give 0 silently.
  static constexpr uint32_t kBeyondEnd = 0xFFFFFFFF;

  CTable() = default;
  CTable(const CTable&) = default;
  CTable(CTable&&) = default;
  CTable& operator=(const CTable&) = default;
  CTable& operator=(CTable&&) = default;
  virtual ~CTable() = default;

  // Fields to bytes, and bytes to fields. False for tables without fields.
  virtual bool Write(CTTF&) { return false; }
  virtual bool Read(CTTF&) { return false; }

  uint32_t GetLength() const { return m_shared ? m_sharedLength : static_cast<uint32_t>(m_data.size()); }
  std::span<const uint8_t> GetData() const;
  // Up to `size` bytes from `offset` on, as far as the table goes.
  std::span<const uint8_t> GetData(size_t offset, size_t size) const;
  // The bytes to change in place.
  std::span<uint8_t> EditData() { return OwnData(); }
  bool IsPresent() const { return GetLength() != 0 || m_marked; }

  // New bytes are zero; the position stays.
  void SetLength(uint32_t length);
  void SetData(std::vector<uint8_t> data);
  // Bytes that someone else keeps alive, and that nobody changes while `bytes` lives; `lazy` reads them when they are
  // first used.
  void SetSharedData(std::shared_ptr<const uint8_t> bytes, uint32_t length, const ZEB::CLazyFileBytes* lazy = nullptr);
  // The bytes, kept alive for whoever holds the pointer, which the table never changes afterwards; null when empty.
  // Whoever reads them fills them first through GetLazyBytes, where that is not null.
  std::shared_ptr<const uint8_t> ShareData();
  const ZEB::CLazyFileBytes* GetLazyBytes() const { return m_lazy; }
  // Reads at once, where the bytes are read from their file when first used, the `width` bytes at each of `offsets`
  // that the cursor is about to visit.
  void FillEach(std::span<const size_t> offsets, size_t width) const;
  // The same for the `size` bytes from the cursor on, for a reader that visits them all.
  void FillAhead(size_t size) const;
  // Leaves the table absent, as far as its bytes go; the fields stay.
  void FreeData();

  // The table keeps its old length until it is regenerated.
  void MarkForRewrite() { m_marked = true; }
  void MarkForRewriteIfPresent() { m_marked = IsPresent(); }
  bool IsMarkedForRewrite() const { return m_marked; }
  // Brings the bytes up to date with the fields.
  void Regenerate(CTTF& font);

  uint32_t GetPosition() const { return m_position; }
  void SetPosition(uint32_t position) { m_position = position; }
  uint32_t GetRemaining() const { return m_position < GetLength() ? GetLength() - m_position : 0; }

  uint8_t GetByte() {
    if (m_position >= GetLength()) return ReadBeyondEnd();
    if (m_lazy) FillAt(m_position, 1);
    return (m_shared ? m_shared.get() : m_data.data())[m_position++];
  }
  uint16_t GetUShort() {
    const uint8_t high = GetByte();
    return static_cast<uint16_t>(high << 8 | GetByte());
  }
  int16_t GetShort() { return static_cast<int16_t>(GetUShort()); }
  uint32_t GetULong() {
    const uint32_t high = GetUShort();
    return high << 16 | GetUShort();
  }
  std::vector<uint16_t> GetUShorts(size_t count);
  // Stops at the end of the table.
  std::span<const uint8_t> GetBytes(size_t count);

  // Writes beyond the length are dropped.
  void PutByte(uint8_t value);
  void PutUShort(uint16_t value);
  void PutULong(uint32_t value);
  void PutUShorts(std::span<const uint16_t> values);
  void PutBytes(std::span<const uint8_t> bytes);

  uint32_t CalcChecksum() const;

 protected:
  // Rewinds; false for an empty table.
  bool BeginRead();
  // Replaces the bytes by `length` zeros and rewinds.
  void BeginWrite(size_t length);

  // Integer fields of any width, in the order given.
  template <class... Fields>
  void GetFields(Fields&... fields) {
    ((fields = static_cast<Fields>(GetInteger(sizeof(Fields)))), ...);
  }
  template <class... Fields>
  void PutFields(Fields... fields) {
    (PutInteger(static_cast<uint64_t>(fields), sizeof(Fields)), ...);
  }
  // The same as function objects, so that one list of fields serves both directions.
  auto Reader() {
    return [this](auto&... fields) { GetFields(fields...); };
  }
  auto Writer() {
    return [this](auto... fields) { PutFields(fields...); };
  }

 private:
  uint8_t ReadBeyondEnd();
  void FillAt(size_t offset, size_t size) const;
  uint64_t GetInteger(size_t size);
  void PutInteger(uint64_t value, size_t size);
  // Makes the bytes the table's own, to change them.
  std::vector<uint8_t>& OwnData();

  // Shared bytes, when there are any; else those of `m_data`.
  std::shared_ptr<const uint8_t> m_shared;
  uint32_t m_sharedLength = 0;
  // Reads the shared bytes when they are first used; kept alive by `m_shared`.
  const ZEB::CLazyFileBytes* m_lazy = nullptr;
  std::vector<uint8_t> m_data;
  uint32_t m_position = 0;
  bool m_marked = false;
};

// The three values that precede a binary-searchable array of `count` items of `itemSize` bytes.
struct CSearchHints {
  static CSearchHints For(size_t count, size_t itemSize);
  bool operator==(const CSearchHints&) const = default;

  uint16_t searchRange = 0;
  uint16_t entrySelector = 0;
  uint16_t rangeShift = 0;
};

}  // namespace TTF
