// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "imaging/tiff/tags.h"
#include "streams/buffered_input_stream.h"
#include "streams/buffered_output_stream.h"

namespace TIFF {

struct CEntry {
  // Whether `value` is the offset of the values.
  bool IsIndirect() const;

  TTag tag;
  TFieldType type;
  uint32_t count = 1;
  uint32_t value = 0;  // A single value is itself; several that fit are packed, the first on top.
};

// One image file directory (TIFF 6.0, section 2). Values that do not fit into their entries stay in the file.
class CDictionary {
 public:
  static constexpr int kMaxEntries = 500;
  static constexpr size_t kEntrySize = 12;

  explicit CDictionary(ZEB::IErrorContext* errorContext) : m_errorContext(errorContext) {}

  bool Read(ZEB::CBufferedInputStream& input, uint32_t offset);
  // At the next even position, without a successor.
  bool Write(ZEB::CBufferedOutputStream& output);
  // 0 until it has been read or written.
  int64_t GetOffset() const { return m_offset; }

  const CEntry* FindEntry(TTag tag) const;
  // Keeps the entries in the order of their tags, and replaces one that has the same.
  void AddEntry(const CEntry& entry);

  // At most `limit` values, and no more than the file has room for. Empty on failure.
  std::vector<uint32_t> GetValues(TTag tag, ZEB::CBufferedInputStream& input, size_t limit) const;
  std::vector<double> GetRationals(TTag tag, ZEB::CBufferedInputStream& input, size_t limit) const;
  // 0 on failure.
  double GetRational(TTag tag, ZEB::CBufferedInputStream& input) const;

  // Each adds an entry, and writes what does not fit into it.
  void SetValues(TTag tag, TFieldType type, ZEB::CBufferedOutputStream& output, std::span<const uint32_t> values);
  void SetRationals(TTag tag, ZEB::CBufferedOutputStream& output, std::span<const double> values);
  void SetRational(TTag tag, ZEB::CBufferedOutputStream& output, double value);

 private:
  CEntry ReadEntry(ZEB::CBufferedInputStream& input) const;

  ZEB::IErrorContext* m_errorContext;
  std::vector<CEntry> m_entries;
  int64_t m_offset = 0;
};

// Writes a zero byte if the position is odd.
void AlignToWord(ZEB::CBufferedOutputStream& output);

}  // namespace TIFF
