// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>

#include "pdf/objects/traverser.h"

namespace PDF {

// Copies objects into another file. The destination's object map sees to it that each indirect object is copied once,
// whichever copier meets it. Scalars and stream data are shared with the source, which must stay open until they are
// written.
class CObjectCopier : public CObjectTraverser {
 public:
  explicit CObjectCopier(CFile* source = nullptr, CFile* destination = nullptr) { SetFiles(source, destination); }

  // Also registers the files with each other.
  void SetFiles(CFile* source, CFile* destination);
  CFile* GetSource() const { return m_source; }
  CFile* GetDestination() const { return m_destination; }

  // Whether an indirect object is written as soon as its copy is complete.
  bool GetFlushAfterCopy() const { return m_flushAfterCopy; }
  void SetFlushAfterCopy(bool flush) { m_flushAfterCopy = flush; }

  // The group of new objects; with None each takes that of its source.
  ObjectStreamGroup GetObjectStreamGroup() const { return m_group; }
  void SetObjectStreamGroup(ObjectStreamGroup group) { m_group = group; }

  CObjectPtr Copy(const CObjectPtr& object) { return Traverse(object); }

  CObjectPtr OnDictionary(const CObjectPtr& dictionary) override;
  CObjectPtr OnArray(const CObjectPtr& array) override;
  CObjectPtr OnIndirect(const CObjectPtr& object) override;

 protected:
  // The group for the copy of `object`.
  ObjectStreamGroup GetGroupFor(const CObjectPtr& object) const;

  // Keeps `target` locked until `fill` has given it its value, then flushes it if the copier does that. Every override
  // of OnIndirect fills its object through this, under the rules of RunOrDefer.
  void Fill(const CObjectPtr& target, std::function<void()> fill);
  // The usual filling: the copies of the source's value and stream object.
  void CopyContent(const CObjectPtr& source, const CObjectPtr& target);

 private:
  CFile* m_source = nullptr;
  CFile* m_destination = nullptr;
  bool m_flushAfterCopy = true;
  ObjectStreamGroup m_group = ObjectStreamGroup::None;
};

}  // namespace PDF
