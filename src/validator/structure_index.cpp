// SPDX-License-Identifier: Apache-2.0
#include "validator/structure_index.h"

#include <algorithm>
#include <array>

#include "validator/object_reading.h"

namespace PDF {
namespace {

// A reference that leaves out Stm or StmOwn matches whatever the content has.
constexpr int kAny = -1;
// Stands for the stream and owner of a kid that is a bare MCID. Unlike kAny, it matches only
// content whose own number there is 0.
constexpr int kNone = 0;
// An element with fewer children is read again at each question.
constexpr int kMinIndexedChildren = 8;

int GetNumberOrAny(const CObjectPtr& value) { return IsPresent(value) ? value.GetObjNumber() : kAny; }

// The keys under which a reference to the marked content may be noted.
std::array<std::tuple<int, int, int, int>, 4> GetMarkedContentKeys(const CStructureContext& content, int mcid) {
  const int page = content.page.GetObjNumber(), stream = content.stream.GetObjNumber();
  const int owner = content.owner.GetObjNumber();
  // The sets are searched for exact tuples, so the open value has to be in the key asked for.
  // Content with MCID 3 on page 5 in stream 12 without an owner (0) gives (5,3,12,0), (5,3,12,-1),
  // (5,3,-1,0) and (5,3,-1,-1), the closest match first.
  return {
      {{page, mcid, stream, owner}, {page, mcid, stream, kAny}, {page, mcid, kAny, owner}, {page, mcid, kAny, kAny}}};
}

}  // namespace

bool CStructureIndex::HasMarkedContentReference(const CObjectPtr& element, const CStructureContext& content, int mcid) {
  const CContentItems& items = GetItems(element);
  return std::ranges::any_of(GetMarkedContentKeys(content, mcid),
                             [&](const TMarkedContentKey& key) { return items.markedContent.contains(key); });
}

std::vector<CStructureIndex::TMarkedContentKey> CStructureIndex::ReadClaims(const CObjectPtr& element) {
  std::vector<TMarkedContentKey> claims;
  for (const auto& [page, mcid, stream, owner] : ReadItems(element).markedContent) {
    // A reference with neither Stm nor StmOwn, read as (5,3,-1,-1), becomes the claim (5,3,0,-1),
    // which no longer matches content in stream 12.
    if (page != kNone) claims.emplace_back(page, mcid, stream == kAny ? kNone : stream, owner);
  }
  return claims;
}

void CStructureIndex::NoteClaims(const CObjectPtr& element) {
  // An earlier claim on the same key stays, so the order of the calls decides which element wins.
  for (const TMarkedContentKey& claim : ReadClaims(element)) m_claims.try_emplace(claim, element);
}

CObjectPtr CStructureIndex::FindClaimingElement(const CStructureContext& content, int mcid) const {
  // A claim that names the owner is found before one that leaves it open. The two keys with an
  // open stream find nothing here, since ReadClaims writes none.
  for (const TMarkedContentKey& key : GetMarkedContentKeys(content, mcid)) {
    if (const auto claim = m_claims.find(key); claim != m_claims.end()) return claim->second;
  }
  return {};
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
    // A kid's own page overrides that of the element.
    const int page = IsPresent(child["Pg"]) ? child["Pg"].GetObjNumber() : elementPage;
    if (child.IsInteger()) {
      items.markedContent.emplace(page, child.GetIntegerValue(), kNone, kNone);
    } else if (child["Type"].EqualsName("MCR")) {
      // A reference without an MCID is kept under -1.
      items.markedContent.emplace(page, child["MCID"].GetIntegerValue(-1), GetNumberOrAny(child["Stm"]),
                                  GetNumberOrAny(child["StmOwn"]));
    } else if (child["Type"].EqualsName("OBJR") && child["Obj"].IsIndirect()) {
      items.objects.emplace(page, child["Obj"].GetObjNumber());
    }
  }
  return items;
}

const CStructureIndex::CContentItems& CStructureIndex::GetItems(const CObjectPtr& element) {
  // A direct element has no number of its own to be stored under. The result overwrites m_latest,
  // and with it what an earlier reference to it shows.
  if (!element.IsIndirect() || element["K"].GetSize() < kMinIndexedChildren) return m_latest = ReadItems(element);
  // A stored entry is not read again, so later changes to the element's kids go unseen.
  const auto [entry, isNew] = m_large.try_emplace(element.GetObjNumber());
  if (isNew) entry->second = ReadItems(element);
  return entry->second;
}

}  // namespace PDF
