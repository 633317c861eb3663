// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/copiers/struct_tree_copier.h"

#include "base/scoped_value.h"
#include "pdf/objects/file.h"

namespace PDF {

// Walks a structure tree from its root along the K entries, with m_inTree telling OnDictionary
// whether the walk is still inside the tree. What the other entries reach is copied as ordinary
// content.
CStructTreeCopier::CStructTreeCopier(CFile* source, CFile* destination) : CObjectCopier(source, destination) {
  SetObjectStreamGroup(ObjectStreamGroup::Third);
}

CObjectPtr CStructTreeCopier::CopyRoot(const CObjectPtr& root) {
  const ZEB::CScopedValue inTree(m_inTree, true);
  return Traverse(root);
}

CObjectPtr CStructTreeCopier::OnDictionary(const CObjectPtr& dictionary) {
  if (!m_inTree) return CObjectCopier::OnDictionary(dictionary);
  const CObjectPtr copy = MakeDictionary({{"K", Traverse(dictionary["K"])}});
  // By now the children have been traversed; the flag is down so that dictionaries under the
  // remaining entries are not split into K and the rest.
  const ZEB::CScopedValue outside(m_inTree, false);
  for (const auto& [key, value] : dictionary.Entries()) {
    if (key != "K") copy.AddEntry(key, OnDictionaryEntry(key, value));
  }
  return copy;
}

CObjectPtr CStructTreeCopier::OnIndirect(const CObjectPtr& object) {
  const CMappedObject mapped =
      GetDestination()->MapObject(object.GetFile(), object.GetObjNumber(), GetGroupFor(object));
  if (mapped.isNew && !mapped.object.IsLocked()) {
    // The lambda holds the flag by value, so that the content is copied in the role in which the
    // object was first met, whatever m_inTree is when it runs.
    Fill(mapped.object, [this, object, target = mapped.object, inTree = m_inTree] {
      const ZEB::CScopedValue restored(m_inTree, inTree);
      CopyContent(object, target);
      object.Unload();
    });
  }
  return mapped.object;
}

}  // namespace PDF
