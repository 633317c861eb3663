// SPDX-License-Identifier: Apache-2.0
#include "streams/compound_stream.h"

#include <algorithm>
#include <utility>

#include "streams/memory_stream.h"

namespace ZEB {

// Presents several streams as one run of bytes. Parts and separators alternate in m_entries;
// m_current is the entry being read, m_entryStart the overall position where it began, and
// m_position the overall position now. Reading and skipping move forward through EnterNextEntry,
// which rewinds an entry before its use, so a single separator object can stand in every gap. Seek
// becomes a skip forward, a move within the current entry, or a reset followed by a skip.
CCompoundStream::CCompoundStream(std::string_view separator) {
  if (!separator.empty()) m_separator = MakeObject<CMemoryStream>(separator);
}

bool CCompoundStream::Append(CStreamPtr part, uint32_t index) {
  if (!IsUsable(part)) return false;
  const bool isAtEnd = index == kAtEnd;
  // With a separator the parts lie at even places, so part 2 is entry 4.
  const size_t entry = isAtEnd ? m_entries.size() : size_t{index} * (m_separator ? 2 : 1);
  if (!isAtEnd && entry >= m_entries.size()) return false;

  const bool isSeparated = m_separator && !m_entries.empty();
  const int64_t partLength = part->GetLength();
  // One part of unknown length makes the total unknown for good.
  if (m_length == kUnknownLength || partLength == kUnknownLength) {
    m_length = kUnknownLength;
  } else {
    m_length += partLength + (isSeparated ? m_separator->GetLength() : 0);
  }

  const auto inserted = m_entries.insert(m_entries.begin() + static_cast<ptrdiff_t>(entry), std::move(part));
  // The separator goes before a part added at the end and behind one put in front of another: A
  // becomes A, separator, B in the first case and B, separator, A in the second.
  if (isSeparated) m_entries.insert(isAtEnd ? inserted : inserted + 1, m_separator);
  // An insertion at or before the current entry shifts what m_current refers to, so reading starts
  // over.
  if (entry <= m_current) Reset();
  return true;
}

bool CCompoundStream::IsValid() const { return !m_entries.empty() && m_entries[m_current]->IsValid(); }

bool CCompoundStream::Reset() {
  m_current = 0;
  m_entryStart = 0;
  m_position = 0;
  m_partFailed = false;
  return m_entries.empty() || m_entries.front()->Reset();
}

bool CCompoundStream::Skip(int64_t count) {
  if (count == 0 || count == kToEnd) return true;
  if (m_entries.empty()) return false;
  // Whole parts are passed over without being touched; the part where the skip ends does the skipping itself.
  while (count > 0) {
    IByteStream& entry = *m_entries[m_current];
    const bool isLast = m_current + 1 >= m_entries.size();
    const int64_t length = entry.GetLength();
    if (length == kUnknownLength) {
      const int64_t skipped = ReadThrough(entry, count);
      m_position += skipped;
      count -= skipped;
      if (count == 0) return true;
    } else {
      // With parts of 10 and 5 bytes and the position at 4, Skip(8) finds a rest of 6, moves to 10
      // and leaves 2 for the second part, ending at 12. The lower bound covers a part that gave
      // more than its stated length.
      const int64_t rest = std::max<int64_t>(length - (m_position - m_entryStart), 0);
      // A skip to the very end of the data ends in the last part.
      if (count < rest || (count == rest && isLast)) break;
      if (isLast) return false;
      m_position = m_entryStart + length;
      count -= rest;
    }
    if (!EnterNextEntry()) return false;
  }
  if (m_position + count < m_entryStart || !m_entries[m_current]->Skip(count)) return false;
  m_position += count;
  return true;
}

bool CCompoundStream::Seek(int64_t position) {
  if (m_entries.empty() || position < 0) return false;
  if (position == 0) return Reset();
  if (position >= m_position) return Skip(position - m_position);
  if (position < m_entryStart) return Reset() && Skip(position);

  IByteStream& entry = *m_entries[m_current];
  const int64_t offset = position - m_entryStart;
  m_position = position;
  return entry.IsSeekable() ? entry.Seek(offset) : entry.Reset() && entry.Skip(offset);
}

size_t CCompoundStream::ReadSome(std::span<uint8_t> buffer) {
  if (m_entries.empty() || buffer.empty()) return 0;
  size_t total = 0;
  while (total < buffer.size()) {
    const size_t result = m_entries[m_current]->ReadSome(buffer.subspan(total));
    const size_t count = ZeroIfFailed(result);
    // The flag outlives this call: bytes read after a failure are returned first, and the failure
    // shows once nothing more comes. Reset clears it.
    m_partFailed |= result == kReadFailed;
    total += count;
    m_position += static_cast<int64_t>(count);
    if (count == 0 && !EnterNextEntry()) break;
  }
  return total == 0 && m_partFailed ? kReadFailed : total;
}

bool CCompoundStream::EnterNextEntry() {
  if (m_current + 1 >= m_entries.size()) return false;
  // Takes the position really reached, not a sum of stated lengths, so the offsets of later
  // entries hold even after a part that ended early.
  m_entryStart = m_position;
  m_entries[++m_current]->Reset();
  return true;
}

// Returns how far it got. Only reading finds the end of a part of unknown length.
int64_t CCompoundStream::ReadThrough(IByteStream& entry, int64_t count) {
  std::vector<uint8_t> scratch(entry.GetBlockSize());
  int64_t skipped = 0;
  while (skipped < count) {
    const size_t wanted = std::min(scratch.size(), static_cast<size_t>(count - skipped));
    const size_t read = entry.OnRead(std::span(scratch).first(wanted));
    if (read == 0) break;
    skipped += static_cast<int64_t>(read);
  }
  return skipped;
}

}  // namespace ZEB
