// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/copier.h"

#include "base/scoped_value.h"
#include "pdf/objects/crypt/security_handler.h"
#include "pdf/objects/file.h"
#include "pdf/objects/values.h"

namespace PDF {

// Copies object trees between files by rebuilding dictionaries and arrays and mapping indirect
// objects to ones in the destination. An indirect object is mapped first and filled afterwards, at
// once or deferred, and filling it traverses its value and stream, which may lead to more indirect
// objects. Without a destination, indirect objects copy to nothing.
void CObjectCopier::SetFiles(CFile* source, CFile* destination) {
  m_source = source;
  m_destination = destination;
  if (!source || !destination) return;
  destination->AddInputFile(source);
  source->AddOutputFile(destination);
}

CObjectPtr CObjectCopier::OnDictionary(const CObjectPtr& dictionary) {
  const auto copy = ZEB::MakeObject<CDictionaryObject>();
  const CObjectPtr direct = dictionary.Resolve();
  // Anything that is no dictionary yields an empty one, not a null object.
  if (!direct.IsDictionary()) return copy;
  auto& source = static_cast<CDictionaryObject&>(*direct);
  for (int position = source.GetBegin(); position < source.GetEnd(); position = source.GetNext(position)) {
    const CNamePtr key = source.GetKeyObject(position);
    copy->AddEntry(key, OnDictionaryEntry(key->GetName(), source.GetValue(position)));
  }
  return copy;
}

CObjectPtr CObjectCopier::OnArray(const CObjectPtr& array) {
  const CObjectPtr copy = MakeArray();
  copy.SetSize(array.GetSize());
  for (int index = 0; index < array.GetSize(); ++index) copy.SetAt(index, OnArrayElement(index, array[index]));
  return copy;
}

CObjectPtr CObjectCopier::OnIndirect(const CObjectPtr& object) {
  if (!m_destination) return {};
  const CMappedObject mapped = m_destination->MapObject(object.GetFile(), object.GetObjNumber(), GetGroupFor(object));
  const CObjectPtr& target = mapped.object;
  // Only a new object is filled. One that refers back to an object being copied, as a page does to
  // its parent, gets the mapped target, which ends the cycle. The fill uses this copier, so the
  // copier must outlive any deferred fill.
  if (mapped.isNew && !target.IsLocked()) Fill(target, [this, object, target] { CopyContent(object, target); });
  return target;
}

ObjectStreamGroup CObjectCopier::GetGroupFor(const CObjectPtr& object) const {
  return m_group == ObjectStreamGroup::None ? object.GetObjectStreamGroup() : m_group;
}

void CObjectCopier::Fill(const CObjectPtr& target, std::function<void()> fill) {
  // The lock also keeps a deferred object, still empty, from being written along with those that refer to it.
  target.Load();
  // The flush setting is captured here, so changing it later does not affect fills already queued.
  RunOrDefer([target, fill = std::move(fill), flush = m_flushAfterCopy] {
    {
      // The inner scope unlocks the target before the flush, and also when the fill throws.
      const ZEB::CScopeExit unlock([&target] { target.Unlock(); });
      fill();
    }
    if (flush) target.Flush();
  });
}

void CObjectCopier::CopyContent(const CObjectPtr& source, const CObjectPtr& target) {
  target.SetValueObject(Traverse(source.GetValueObject()));
  target.SetStreamObject(Traverse(source.GetStreamObject()));
  if (source.IsStream()) DropCryptFilterOfCopy(source, target);
}

}  // namespace PDF
