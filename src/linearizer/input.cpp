// SPDX-License-Identifier: Apache-2.0
#include "linearizer/input.h"

#include <algorithm>

namespace PDL {
namespace {

using TType = PDValue::TType;

// Decides for each object reached from the catalog whether it belongs to a page, is shared by
// pages, or goes with a group such as the outlines. Classify starts one walk after another, and
// their order settles who gets an object that several could claim. A walk turns objects into lists
// of steps, takes these from a stack, and has Enter place each object it comes to. References that
// lead back or to stray pages wait in m_leftovers until the other walks are done. The results are
// in m_records, m_pageLists, m_sharedList and m_groups.
struct CCatalogEntry {
  std::string_view key;
  TGroup group;
};

constexpr CCatalogEntry kCatalogEntries[] = {
    {"/Outlines", TGroup::Outlines},     {"/Threads", TGroup::Threads},
    {"/Names", TGroup::Names},           {"/AcroForm", TGroup::Form},
    {"/PageLabels", TGroup::PageLabels}, {"/StructTreeRoot", TGroup::StructureTree},
    {"/OpenAction", TGroup::Opening},    {"/ViewerPreferences", TGroup::Opening},
};

TGroup GetCatalogGroup(std::string_view key) {
  const auto* known = std::ranges::find(kCatalogEntries, key, &CCatalogEntry::key);
  return known == std::end(kCatalogEntries) ? TGroup::Other : known->group;
}

bool IsTreeLink(const PDAttr& entry) { return entry.key == "/Parent" || entry.key == "/Kids" || entry.key == "/Count"; }

}  // namespace

// An object whose references are being followed.
struct PDLInput::CVisit {
  // A view into m_steps or into the caller's list, both of which must stay in place during the
  // walk.
  std::span<const CStep> steps;
  bool isOutline = false;
  bool isPage = false;
  int32_t nextSibling = 0;
  TObjectList xObjects;  // Released and still to be entered, the next one last.
};

// The nearest ancestor wins, because a key that the page already has is not set again: /Rotate 90
// on the parent hides /Rotate 0 further up. The visited set ends a chain of parents that runs in a
// circle.
void PDLInput::PullDownInherited(PDValue& page) {
  ZEB::CVisitedSet<int64_t> visited;
  for (const PDValue* node = &page; (*node)["/Parent"].Is(TType::Reference);) {
    const PDValue parent = (*node)["/Parent"];
    if (!visited.Visit(parent.number)) return;
    const auto [ancestor, isNew] = m_ancestors.try_emplace(parent.number);
    if (isNew) {
      ancestor->second = Resolve(parent);
      ancestor->second.table.Remove("/Kids");
    }
    node = &ancestor->second;
    for (const PDAttr& entry : node->table) {
      if (!IsTreeLink(entry) && !page[entry.key]) page.table.Set(entry.key, entry.value);
    }
  }
}

std::optional<PDObj> PDLInput::ReadForOutput(int32_t number, TStreamData streamData) {
  std::optional<PDObj> object = ReadObject(number, streamData);
  if (!object) return object;
  PDValue& value = object->value;
  if (PDClassifyType(value) == TObjectClass::Pages) {
    // The pages carry the inherited entries themselves, so the tree nodes can do without them.
    value.table.RemoveIf([](const PDAttr& entry) { return !IsTreeLink(entry) && entry.key != "/Type"; });
  } else if (PDClassifyType(value) == TObjectClass::Page) {
    PullDownInherited(value);
    // These defaults must come after the inherited entries, or a /Rotate of 0 would hide one from
    // the tree.
    if (!value["/Rotate"]) value.table.Set("/Rotate", PDValue::FromInt(TType::Integer, 0));
    if (!value["/CropBox"] && value["/MediaBox"]) value.table.Set("/CropBox", value["/MediaBox"]);
  }
  return object;
}

// Lists the references inside a value in the order in which they are to be followed. Resources
// come first, then the contents, then the XObjects held back until then, then the other entries.
void PDLInput::ListSteps(const PDValue& value, CStep::TKind kind, TSteps& steps) {
  using enum CStep::TKind;
  if (value.Is(TType::Reference) && value.number <= kMaxObjectNumber) steps.push_back({kind, value.GetInt()});
  // The outline kinds hold for a direct reference only. The others pass on to everything nested,
  // so that in /XObject << /A 5 0 R >> object 5 is held back too.
  const CStep::TKind inner = kind == FirstChild || kind == NextSibling ? Follow : kind;
  for (const PDValue& element : value.elements) ListSteps(element, inner, steps);
  if (!value.Is(TType::Dictionary)) return;

  ListSteps(value["/Resources"], inner, steps);
  ListSteps(value["/Contents"], inner, steps);
  if (inner == Follow && value["/Contents"]) steps.push_back({ReleaseXObjects});
  for (const auto& [key, entry] : value.table) {
    if (key == "/Resources" || key == "/Contents") continue;
    // Followed at once, these would draw the parent or the previous sibling, and all they lead to,
    // into whatever is being walked.
    const bool leadsBack = key == "/Parent" || key == "/Prev" || (key == "/P" && value["/Type"].IsToken("/Annot"));
    const bool isThumbnail = key == "/Thumb" && PDClassifyType(value) == TObjectClass::Page;
    const CStep::TKind own = leadsBack           ? FollowLast
                             : isThumbnail       ? Thumbnail
                             : key == "/XObject" ? HoldXObject
                             : key == "/First"   ? FirstChild
                             : key == "/Next"    ? NextSibling
                                                 : Follow;
    ListSteps(entry, inner == Follow ? own : inner, steps);
  }
}

// Reads an object once and keeps its steps, as several pages may walk through it. An object that
// cannot be read gets an empty list, and the walk goes on; the error makes Classify fail in the
// end. Null if there is no such object.
const PDLInput::TSteps* PDLInput::GetSteps(int32_t number) {
  if (!HasObject(number)) return nullptr;
  std::optional<TSteps>& steps = m_steps[number];
  if (!steps) {
    steps.emplace();
    const std::optional<PDObj> object = ReadForOutput(number, TStreamData::Skip);
    if (!object) Fail(eBadObject);
    if (object) m_records[number].kind = PDClassifyType(object->value);
    if (object) ListSteps(object->value, CStep::TKind::Follow, *steps);
  }
  return &*steps;
}

bool PDLInput::Classify() {
  const int32_t pageCount = GetPageCount();
  m_lastError = 0;
  m_records.assign(GetSize(), {});
  m_steps.assign(GetSize(), std::nullopt);
  // The catalog is where the walks begin, so a reference back to it must not place it.
  m_records[m_root].isInGroup = true;
  m_outlinesWithFirstPage = Resolve(m_catalog["/PageMode"]).IsToken("/UseOutlines");

  // What the outlines or the opening of the document use is theirs before it is a page's (ISO 32000-1, F.3.5 and
  // F.3.7), and what a page shares with any other group is no longer the page's own (F.3.8).
  WalkCatalogEntries([](TGroup group) { return group == TGroup::Outlines; });
  WalkCatalogEntries(IsOpeningGroup);
  Walk(m_catalog["/Pages"], TGroup::PageTree);
  WalkCatalogEntries([](TGroup group) { return group != TGroup::Outlines && !IsOpeningGroup(group); });
  Walk(PDValue::FromInt(TType::Reference, m_info), TGroup::Info);
  Walk(std::exchange(m_thumbnails, {}), TGroup::Other, TWalk::Plain);
  while (!m_leftovers.empty()) Walk(std::exchange(m_leftovers, {}), TGroup::Other, TWalk::Leftovers);
  m_steps = {};

  if (m_lastError != 0) return false;
  if (pageCount < 1 || std::ssize(m_pageLists) != pageCount) return Fail(eBadPageTree);
  for (TObjectList& page : m_pageLists) {
    // AssignToGroup has taken these from their page by clearing the owner. Shared objects keep an
    // owner and stay listed under each page that uses them.
    std::erase_if(page, [&](int32_t number) { return m_records[number].ownerPage == 0; });
  }
  uint32_t id = 0;
  // Objects of the first page are not in m_sharedList, so none gets two identifiers. With five
  // objects in the section, the first of the shared list gets 5.
  for (int32_t number : GetFirstPageSection()) m_records[number].sharedId = id++;
  for (int32_t number : m_sharedList) m_records[number].sharedId = id++;
  return true;
}

void PDLInput::WalkCatalogEntries(bool (*isWanted)(TGroup)) {
  for (const auto& [key, value] : m_catalog.table) {
    const TGroup group = GetCatalogGroup(key);
    if (isWanted(group)) Walk(value, group, group == TGroup::Outlines ? TWalk::Outline : TWalk::Plain);
  }
}

// Needs at least one page. The outlines count as part of the section when the document opens with
// them showing.
TObjectList PDLInput::GetFirstPageSection() const {
  TObjectList section = m_pageLists.front();
  if (m_outlinesWithFirstPage) std::ranges::copy(GetGroup(TGroup::Outlines), std::back_inserter(section));
  return section;
}

void PDLInput::Walk(const PDValue& value, TGroup group, TWalk walk) {
  TSteps steps;
  ListSteps(value, walk == TWalk::Outline ? CStep::TKind::FirstChild : CStep::TKind::Follow, steps);
  Walk(steps, group, walk);
}

// Depth first, on a stack of its own: chains of references are as long as the file likes.
void PDLInput::Walk(const TSteps& steps, TGroup group, TWalk walk) {
  // The bottom entry stands for the starting value, which is not placed itself.
  std::vector<CVisit> stack = {{steps, walk == TWalk::Outline}};
  while (!stack.empty()) {
    CVisit& visit = stack.back();
    // XObjects still held when a page ends, as on a page without contents, are released here,
    // before the next page could take them.
    const bool releasesAtEnd = (visit.isPage || stack.size() == 1) && !m_heldXObjects.empty();
    if (!visit.xObjects.empty()) {
      const int32_t number = visit.xObjects.back();
      visit.xObjects.pop_back();
      // Enter may grow the stack and move its entries, so `visit` must not be used after it.
      Enter(number, stack, group, walk, false);
    } else if (!visit.steps.empty()) {
      TakeStep(stack, group, walk);
    } else if (releasesAtEnd) {
      ReleaseXObjects(visit);
    } else {
      const int32_t sibling = visit.nextSibling;
      // Cleared before anything else is entered, so that the next node of the page tree is not
      // taken for a part of this page.
      if (visit.isPage) m_isInsidePage = false;
      stack.pop_back();
      // The next outline item follows once this one and its children are done and off the stack,
      // so a long row of siblings does not deepen it.
      if (sibling != 0) Enter(sibling, stack, group, walk, true);
    }
  }
}

void PDLInput::ReleaseXObjects(CVisit& visit) {
  // Reversed, because they are taken from the back: 7 and 9 are stored as 9 and 7, and 7 is
  // entered first.
  visit.xObjects.assign(m_heldXObjects.rbegin(), m_heldXObjects.rend());
  m_heldXObjects.clear();
}

void PDLInput::TakeStep(std::vector<CVisit>& stack, TGroup group, TWalk walk) {
  CVisit& visit = stack.back();
  const auto [kind, number] = visit.steps.front();
  // Taken off before Enter can move the visit.
  visit.steps = visit.steps.subspan(1);
  if (kind == CStep::TKind::FollowLast) {
    // Stored as a plain Follow. As FollowLast it would be put off again in the last walk, and the
    // loop in Classify would not end.
    m_leftovers.push_back({CStep::TKind::Follow, number});
  } else if (kind == CStep::TKind::Thumbnail) {
    m_thumbnails.push_back({CStep::TKind::Follow, number});
  } else if (kind == CStep::TKind::HoldXObject) {
    m_heldXObjects.push_back(number);
  } else if (kind == CStep::TKind::ReleaseXObjects) {
    ReleaseXObjects(visit);
  } else if (kind == CStep::TKind::NextSibling && visit.isOutline) {
    visit.nextSibling = number;
  } else {
    Enter(number, stack, group, walk, kind == CStep::TKind::FirstChild && visit.isOutline);
  }
}

// GetSteps comes first because it also sets the record's kind, which the tests below rely on.
void PDLInput::Enter(int32_t number, std::vector<CVisit>& stack, TGroup group, TWalk walk, bool isOutline) {
  const TSteps* steps = GetSteps(number);
  if (!steps) return;
  const CRecord& record = m_records[number];
  const bool isPlaced = record.isInGroup || record.ownerPage != 0;
  const bool isOnPageTree = group == TGroup::PageTree && !m_isInsidePage;
  // Ordinary objects that are placed go on to the Assign methods, which find out what is shared. A
  // link from page 1 to page 3 is put off below, so it does not pull page 3 into the first page.
  if (isPlaced && (walk == TWalk::Leftovers || record.kind != TObjectClass::Other)) return;

  // Only the page tree makes a page. One that it does not hold is placed in the end, as an ordinary object.
  if (record.kind != TObjectClass::Other && !isOnPageTree && walk != TWalk::Leftovers) {
    m_leftovers.push_back({CStep::TKind::Follow, number});
    return;
  }
  const bool isPage = record.kind == TObjectClass::Page && isOnPageTree;
  if (isPage) {
    // The new list comes before the assignment, since AssignToPage takes its page number from the
    // count of lists. A page gets here unplaced, so it is accepted and pushed, and the end of its
    // visit resets m_isInsidePage.
    m_pageLists.emplace_back();
    m_isInsidePage = true;
  }
  if (m_isInsidePage ? AssignToPage(number) : AssignToGroup(number, group))
    stack.push_back({*steps, isOutline, isPage});
}

// Both return whether the object's references are to be followed.
bool PDLInput::AssignToGroup(int32_t number, TGroup group) {
  CRecord& record = m_records[number];
  // The mark is set even if the object stays with its pages, so a second visit from a group stops
  // here.
  if (std::exchange(record.isInGroup, true)) return false;
  // What the first page uses stays with it, and what several pages share stays shared. What one later page shares
  // with the group is the group's, and so is all below it that no other page uses.
  if (record.isFirstPage || record.isShared) return false;
  // An image used by page 4 and then found through /AcroForm moves to the form's group, and
  // Classify drops it from the list of page 4.
  record.ownerPage = 0;
  m_groups[static_cast<size_t>(group)].push_back(number);
  return true;
}

// Pages count from 1. An object used by pages 2, 5 and 7 is owned by 2, becomes shared and joins
// m_sharedList at 5, and is not added again at 7. True each time, so that what lies below it is
// marked as shared as well; a second visit from the same page returns false, which also ends
// circles.
bool PDLInput::AssignToPage(int32_t number) {
  CRecord& record = m_records[number];
  const auto page = static_cast<int32_t>(m_pageLists.size());
  if (record.isInGroup || record.ownerPage == page) return false;
  if (record.ownerPage != 0 && !std::exchange(record.isShared, true) && !record.isFirstPage)
    m_sharedList.push_back(number);
  record.isFirstPage |= page == 1;
  record.ownerPage = page;
  m_pageLists.back().push_back(number);
  return true;
}

}  // namespace PDL
