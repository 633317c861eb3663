// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pdf/objects/object_ptr.h"
#include "streams/memory_stream.h"

namespace PDF {

class CGenerator;
class CParser;
class CScanner;

// An object stream (ISO 32000-1, 7.5.7) that is being read, or one that objects are being collected for.
class CObjectStream : public ZEB::CObject {
 public:
  explicit CObjectStream(CObjectPtr stream);
  ~CObjectStream() override;

  int GetNumber() const { return m_number; }
  // Of the decoded or collected data.
  size_t GetDataSize() const { return m_data ? m_data->GetBytes().size() : 0; }

  // Decodes the stream and reads its index, once.
  bool Load();
  // Reads the value of `object`, which is to be found at that index.
  CObjectPtr GetObject(const CObjectPtr& object, int index);
  // The object numbers that the index lists, in its order, after a load; -1 where a member cannot be read.
  std::vector<int> GetMemberNumbers() const;
  // Whether the index, after a load, gives offsets that do not increase from pair to pair, as ISO 32000-1, 7.5.7
  // requires: a member may then be read from the place of another.
  bool HasOffsetsOutOfOrder() const { return m_hasOffsetsOutOfOrder; }

  // Writes the value of a changed object into the collected data, and enters that in the cross-reference table.
  bool Add(const CObjectPtr& object);
  // Writes the collected objects to the file. Returns an estimate of the bytes that this has saved.
  std::optional<int64_t> Flush();

 private:
  struct Member {
    int64_t number;
    int64_t offset;
    // Where its bytes end in collected data, or, read, where the next member begins (counted as the offset is).
    int64_t end = -1;
  };

  bool ReadData();
  void ReadIndex();
  void ReadPairsBeforeFirst(CScanner& scanner);
  void FindMemberEnds();
  bool AreOffsetsIncreasing() const;
  void RemoveMember(int number);
  std::vector<uint8_t> TakeMembersOnly();

  CObjectPtr m_stream;
  CFile* m_file;
  int m_number;
  int m_count = 0;
  int64_t m_first = 0;
  std::vector<Member> m_members;
  bool m_hasOffsetsOutOfOrder = false;
  // Collected data that holds an earlier value of an object that was added again.
  bool m_hasStaleData = false;
  ZEB::CObjectPtr<ZEB::CMemoryStream> m_data;
  std::optional<bool> m_loaded;
  std::unique_ptr<CParser> m_parser;
  std::unique_ptr<CGenerator> m_writer;
};

}  // namespace PDF
