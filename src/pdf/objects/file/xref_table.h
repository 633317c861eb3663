// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/objects/indirect_object.h"

namespace PDF {

// The highest object number that is read from a file.
inline constexpr int kMaxObjectNumber = 9'999'999;

struct CXRefEntry {
  enum class Kind : uint8_t { Free, InUse, Compressed };

  // The next free number; the position, or kNotInFile; the number of the object stream.
  int64_t first = 0;
  // The generation; for a compressed object the index in its stream.
  uint32_t second = 0;
  Kind kind = Kind::Free;
  // Set by the cross-reference stream of the hybrid revision that is being read.
  bool hidden = false;
  // Free in a section that a section read before it placed the object in: an update deleted it.
  bool isDeleted = false;
  // Made on the first request.
  ZEB::CObjectPtr<CIndirectObject> proxy;
};

// Damaged: some entries were read, but the data ends inside one, and the entries that it lacks stand for objects that
// older sections place. Short: the same, where they stand for none.
enum class XRefSectionRead : uint8_t { Unread, Damaged, Short, Complete };

// Where each object of a file lies, and the one CIndirectObject that stands for it.
class CXRefTable {
 public:
  explicit CXRefTable(CFile* file) : m_file(file) {}
  CXRefTable(const CXRefTable&) = delete;
  CXRefTable& operator=(const CXRefTable&) = delete;
  ~CXRefTable() { Clear(); }

  // The highest number plus one.
  int GetSize() const { return m_size; }
  bool HasObjectZero() const { return m_objectZeroSeen; }

  void AddFree(int number, uint32_t generation, int64_t nextFree);
  void AddEntry(int number, uint32_t generation, int64_t position);
  // Stores nothing for an object stream that is said to hold itself.
  void AddCompressed(int number, int streamNumber, uint32_t index);
  void Delete(int number);
  void Clear();

  // A free entry for a number outside the table.
  const CXRefEntry& FindEntry(int number) const;
  // Empty for a free entry.
  CObjectPtr GetObject(int number, int generation);
  // The same, for a caller that knows no generation.
  CObjectPtr GetEntryObject(int number);

  // -1 unless the object is compressed.
  int GetObjectStreamNumber(int number) const;
  int GetObjectStreamIndex(int number) const;
  bool SetObjectStreamIndex(int number, uint32_t index);

  XRefSectionRead ReadXRefStream(const CObjectPtr& stream);

  // The table of a hybrid revision lists as free what only its XRefStm holds (ISO 32000-1, 7.5.8.4). Entries stored
  // during Hide cannot be freed until the mode is Normal again.
  enum class HybridMode { Normal, Hide, Protect };
  void SetHybridMode(HybridMode mode);

  // Unloads every object that is clean and not locked.
  void UnloadAll();

 private:
  static constexpr int kBlockSize = 256;
  using Block = std::array<CXRefEntry, kBlockSize>;

  CXRefEntry* Lookup(int number) const;
  CXRefEntry& GetEntry(int number);
  CXRefEntry& Store(int number, CXRefEntry::Kind kind, int64_t first, uint32_t second);
  template <class Action>
  void ForEachProxy(Action action);

  CFile* m_file;
  int m_size = 0;
  bool m_objectZeroSeen = false;
  HybridMode m_hybridMode = HybridMode::Normal;
  std::vector<int> m_hidden;
  std::vector<std::unique_ptr<Block>> m_blocks;  // Only where numbers occur.
};

// An entry of a cross-reference stream that places an object in an object stream.
struct CCompressedEntry {
  int number;
  int streamNumber;
  uint32_t index;
};

// Those entries of a cross-reference stream, in the order it gives them, for a reader that keeps them apart from the
// file's table.
XRefSectionRead ReadCompressedEntries(const CObjectPtr& stream, std::vector<CCompressedEntry>& entries);

}  // namespace PDF
