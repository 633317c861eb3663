// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pdf/objects/file/object_stream.h"
#include "pdf/objects/syntax/generator.h"

namespace PDF {

// The writing side of a file: what goes to the generator, when, and in which order.
class CFileWriter {
 public:
  enum class Target { NewFile, Update };

  CFileWriter(CFile& file, Target target);

  CGenerator& GetGenerator() { return m_generator; }
  bool HasHeader() const { return m_isUpdate || m_started; }
  // In an update, also the changed objects that wait for writing: Save writes them.
  bool HasPendingWrites() const;
  // An estimate of what object streams and cross-reference streams have saved.
  int64_t GetSavedBytes() const { return m_savedBytes; }
  CObjectStream* FindOpenObjectStream(int number) const;

  void WriteOwnHeader(std::string_view header);
  bool WriteObject(const CObjectPtr& object, WriteMode mode);
  bool Save();
  // Whether a write failed because memory ran out.
  bool HasRunOutOfMemory() const { return m_hasRunOutOfMemory; }

  // Whether the output has changed since the previous call.
  bool TakeChanged() { return std::exchange(m_changed, false); }
  void MarkChanged() { m_changed = true; }

 private:
  static constexpr size_t kGroupCount = static_cast<size_t>(ObjectStreamGroup::None);

  bool HasFailed() const { return m_failed || m_generator.HasFailed(); }
  template <class Action>
  bool Write(Action action);

  bool HasChangedObjects() const;
  bool IsWaiting(const CObjectPtr& object) const;
  void CollectWaiting(const CObjectPtr& value, std::vector<CObjectPtr>& objects) const;
  void WriteObjectTree(const CObjectPtr& root, WriteMode mode);
  void WriteOne(const CObjectPtr& object);
  bool FitsObjectStream(const CObjectPtr& object) const;
  void AddToObjectStream(const CObjectPtr& object);
  void FlushObjectStream(ZEB::CObjectPtr<CObjectStream>& slot);

  void WriteRevision();
  CObjectPtr MakeTrailer(bool continuesChain);
  void ChooseFormat(int64_t position, bool listsAll);

  CFile& m_file;
  CGenerator m_generator;
  const bool m_isUpdate;
  const int64_t m_start;  // Where the first byte goes.
  bool m_started = false;
  bool m_hasPendingWrites = false;
  bool m_changed = false;
  bool m_failed = false;
  bool m_hasRunOutOfMemory = false;
  int m_objectStreamCount = 0;
  int64_t m_savedBytes = 0;
  std::array<ZEB::CObjectPtr<CObjectStream>, kGroupCount> m_openStreams;
};

}  // namespace PDF
