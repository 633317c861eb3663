// SPDX-License-Identifier: Apache-2.0
#include "validator/structure_index.h"

#include "validator/object_reading.h"

namespace PDF {
namespace {

// A reference that leaves out Stm or StmOwn matches whatever the content has.
constexpr int kAny = -1;
constexpr int kNone = 0;
// An element with fewer children is read again at each question.
constexpr int kMinIndexedChildren = 8;

int GetNumberOrAny(const CObjectPtr& value) { return IsPresent(value) ? value.GetObjNumber() : kAny; }

}  // namespace

bool CStructureIndex::HasMarkedContentReference(const CObjectPtr& element, const CStructureContext& content, int mcid) {
  const CContentItems& items = GetItems(element);
  for (const int stream : {content.stream.GetObjNumber(), kAny}) {
    for (const int owner : {content.owner.GetObjNumber(), kAny}) {
      if (items.markedContent.contains({content.page.GetObjNumber(), mcid, stream, owner})) return true;
    }
  }
  return false;
}

bool CStructureIndex::HasObjectReference(const CObjectPtr& element, const CObjectPtr& page, const CObjectPtr& object,
                                         const CObjectPtr& secondObject) {
  const CContentItems& items = GetItems(element);
  return items.objects.contains({page.GetObjNumber(), object.GetObjNumber()}) ||
         items.objects.contains({page.GetObjNumber(), secondObject.GetObjNumber()});
}

CStructureIndex::CContentItems CStructureIndex::ReadItems(const CObjectPtr& element) {
  CContentItems items;
  const int elementPage = element["Pg"].GetObjNumber();
  for (const CObjectPtr& child : GetOneOrMany(element["K"])) {
    const int page = IsPresent(child["Pg"]) ? child["Pg"].GetObjNumber() : elementPage;
    if (child.IsInteger()) {
      items.markedContent.emplace(page, child.GetIntegerValue(), kNone, kNone);
    } else if (child["Type"].EqualsName("MCR")) {
      items.markedContent.emplace(page, child["MCID"].GetIntegerValue(-1), GetNumberOrAny(child["Stm"]),
                                  GetNumberOrAny(child["StmOwn"]));
    } else if (child["Type"].EqualsName("OBJR") && child["Obj"].IsIndirect()) {
      items.objects.emplace(page, child["Obj"].GetObjNumber());
    }
  }
  return items;
}

const CStructureIndex::CContentItems& CStructureIndex::GetItems(const CObjectPtr& element) {
  if (!element.IsIndirect() || element["K"].GetSize() < kMinIndexedChildren) return m_latest = ReadItems(element);
  const auto [entry, isNew] = m_large.try_emplace(element.GetObjNumber());
  if (isNew) entry->second = ReadItems(element);
  return entry->second;
}

}  // namespace PDF
