// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/objects/file/object_stream.h"
#include "pdf/objects/indirect_object.h"
#include "pdf/objects/values.h"

namespace PDF {

class CScanner;

// Reads the values of a file's objects, and decides how long they and the decoded object streams stay in memory.
class CObjectLoader {
 public:
  explicit CObjectLoader(CFile& file) : m_file(file) {}

  bool Load(CIndirectObject& object);

  // Notes that a clean object has its value in memory.
  void Remember(CIndirectObject& object);
  // Drops the values of the clean objects that nobody holds, except for the most recent ones.
  void Trim(size_t keep);
  void DropObjectStreams();

  // One object for all uses of a name, which lives as long as the loader.
  CNamePtr InternName(std::string_view text);

 private:
  using StreamList = std::list<ZEB::CObjectPtr<CObjectStream>>;

  bool Read(CIndirectObject& object);
  bool ReadFromFile(CIndirectObject& object);
  bool ReadFromObjectStream(CIndirectObject& object, int streamNumber, int index);
  void NoteLostMember(int number);
  void NoteLostObject(const CIndirectObject& object);
  bool HoldsDamagedDefinition(const CIndirectObject& object);
  bool IsDefinitionOf(int number, int64_t header);
  bool SeekTo(CScanner& scanner, int64_t position) const;
  ZEB::CObjectPtr<CObjectStream> GetObjectStream(int number);
  void TrimObjectStreams();

  CFile& m_file;
  int m_depth = 0;
  std::vector<int> m_resident;  // Object numbers, the most recent last.
  size_t m_nextTrim = 0;
  StreamList m_streams;  // The most recent first.
  std::unordered_map<int, StreamList::iterator> m_streamsByNumber;
  size_t m_streamBytes = 0;
  std::unordered_set<int> m_streamsReportedDamaged;
  std::unordered_map<std::string_view, CNamePtr> m_names;
};

}  // namespace PDF
