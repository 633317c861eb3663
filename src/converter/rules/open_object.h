// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <utility>

#include "converter/converter.h"

namespace PDF {

// An output dictionary in a linked structure: it is written once its links are complete and it is closed.
class COpenObject {
 public:
  COpenObject() = default;
  // Gives a new, empty output object its dictionary.
  COpenObject(const CConverter& converter, CObjectPtr object)
      : m_object(std::move(object)), m_flushes(converter.GetFlushAfterCopy()) {
    m_object.Load();
    m_object.SetValueObject(MakeDictionary());
  }
  COpenObject(COpenObject&& other) noexcept { *this = std::move(other); }
  COpenObject& operator=(COpenObject&& other) noexcept {
    std::swap(m_object, other.m_object);
    std::swap(m_flushes, other.m_flushes);
    return *this;
  }
  // An object that has not been closed is left to the end of the file.
  ~COpenObject() { m_object.Unlock(); }

  const CObjectPtr& Get() const { return m_object; }
  // An empty value is not stored.
  void Set(std::string_view key, const CObjectPtr& value) const {
    if (value) m_object.AddEntry(key, value);
  }
  void Close() {
    const CObjectPtr object = std::exchange(m_object, {});
    object.Unlock();
    if (m_flushes) object.Flush();
  }

 private:
  CObjectPtr m_object;
  bool m_flushes = false;
};

// The output object of an indirect input object, or a new one for a direct value, in object-stream group `group`.
inline CMappedObject MapToOutput(const CConverter& converter, const CObjectPtr& source, ObjectStreamGroup group) {
  CFile& output = converter.GetOutputFile();
  if (!source.IsIndirect()) return {output.CreateIndirectObject(0, 0, group), true};
  return output.MapObject(source.GetFile(), source.GetObjNumber(), group);
}

// A structure element keeps the object-stream group of its source; one that was in none takes the third group.
inline CMappedObject MapElementToOutput(const CConverter& converter, const CObjectPtr& source) {
  const ObjectStreamGroup own = source.GetObjectStreamGroup();
  return MapToOutput(converter, source, own == ObjectStreamGroup::None ? ObjectStreamGroup::Third : own);
}

// An outline item, thread or bead: where the conversion writes object streams, it shares their group with the objects
// that the conversion copies, so that a small file needs only one of them.
inline CMappedObject MapToOutput(const CConverter& converter, const CObjectPtr& source) {
  const ObjectStreamGroup shared = converter.GetObjectStreamGroup();
  return shared == ObjectStreamGroup::None ? MapElementToOutput(converter, source)
                                           : MapToOutput(converter, source, shared);
}

// Empty unless the object has been copied.
inline CObjectPtr FindInOutput(const CConverter& converter, const CObjectPtr& source) {
  return source.IsIndirect() ? converter.GetOutputFile().FindMappedObject(source.GetFile(), source.GetObjNumber())
                             : CObjectPtr();
}

// The pages with their annotations, and the catalog itself, are copied in their own places before what refers to them
// otherwise. A value that names one of them where another kind of object belongs holds nothing of that kind: the copy
// it would get there is the page's, the annotation's or the catalog's.
inline bool IsCopiedInItsOwnPlace(const CConverter& converter, const CObjectPtr& value) {
  if (!value.IsDictionary() || !FindInOutput(converter, value)) return false;
  const CObjectPtr type = value["Type"];
  return type.EqualsName("Page") || type.EqualsName("Pages") || type.EqualsName("Catalog") || type.EqualsName("Annot");
}

}  // namespace PDF
