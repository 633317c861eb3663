// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "validator/object_reading.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;

constexpr CKeyRule kRootKeys[] = {{"Type", Name, Is("Outlines")}, {"Count", Integer}};

constexpr CKeyRule kItemKeys[] = {
    {"Title", String | Required},
    {"Count", Integer},
    {"Dest", String | Name | Array},
    {"A", Dictionary},
    {"SE", Dictionary | Indirect},
    {"C", Numbers},
    {"F", Integer},
};

}  // namespace

bool CValidator::OnOutlines(const CObjectPtr& root) {
  const CObjectNumberGuard guard(m_objectNumber, root);
  const CStaticContextDescription context(m_contexts, "outlines");
  CheckKeys(kRootKeys, root);
  WalkOutline(root, COutlineLevel::TOwner::Outlines, {});
  return true;
}

bool CValidator::OnOutlineItem(const CObjectPtr& item, const CObjectPtr& expectedParent) {
  ZEB::CVisitedSet<CObjectPtr> path;
  if (EnterOutlineItem(item, expectedParent, path)) WalkOutline(item, COutlineLevel::TOwner::Item, std::move(path));
  return true;
}

// True when the children of the item are to be checked; the item is then on the path.
bool CValidator::EnterOutlineItem(const CObjectPtr& item, const CObjectPtr& expectedParent,
                                  ZEB::CVisitedSet<CObjectPtr>& path) {
  if (path.Contains(item)) {
    ReportCycle("First");
    return false;
  }
  const CObjectNumberGuard guard(m_objectNumber, item);
  const CStaticContextDescription context(m_contexts, "outline item");
  CheckKeys(kItemKeys, item);
  CheckLink(item, "Parent", expectedParent);
  if (!m_memory.outlineItems.Descend(item, item["First"])) return false;
  CheckDestinationAndAction(item);
  path.Visit(item);
  return true;
}

// The levels are kept here rather than on the stack of calls, so that an outline of any depth is checked whole. Each
// step is taken in the context of the owner whose children it concerns.
void CValidator::WalkOutline(const CObjectPtr& top, COutlineLevel::TOwner owner, ZEB::CVisitedSet<CObjectPtr> path) {
  std::vector<COutlineLevel> levels;
  levels.push_back({top, owner, top["First"]});
  while (!levels.empty()) {
    COutlineLevel& level = levels.back();
    const CObjectNumberGuard guard(m_objectNumber, level.owner);
    const bool isItem = level.kind == COutlineLevel::TOwner::Item;
    const CStaticContextDescription context(m_contexts, isItem ? "outline item" : "outlines");
    if (std::exchange(level.hasCheckedChild, false)) {
      CountOutlineItem(level);
    } else if (!IsPresent(level.item)) {
      CheckLink(level.owner, "Last", level.previous);
      CheckOutlineCount(level.owner, level.visibleCount);
      if (isItem) CheckIsStructElement(level.owner, "SE");
      path.Forget(level.owner);
      levels.pop_back();
      if (!levels.empty()) levels.back().hasCheckedChild = true;
    } else if (level.item.IsIndirect() && !level.siblings.Visit(level.item.GetObjNumber())) {
      ReportCycle("Next");
      level.item = {};
    } else if (const CObjectPtr item = level.item; EnterOutlineItem(item, level.owner, path)) {
      levels.push_back({item, COutlineLevel::TOwner::Item, item["First"]});
    } else {
      CountOutlineItem(level);
    }
  }
}

// After the item and its children were checked: its place among its siblings.
void CValidator::CountOutlineItem(COutlineLevel& level) {
  CheckLink(level.item, "Prev", level.previous);
  // The Count of a closed item is negative.
  level.visibleCount += 1 + std::max<int64_t>(level.item["Count"].GetIntegerValue(), 0);
  level.previous = level.item;
  level.item = level.item["Next"];
}

void CValidator::CheckOutlineCount(const CObjectPtr& owner, int64_t visibleCount) {
  if (visibleCount != 0 && !IsPresent(owner["Count"])) Report(PDF_E_KEYREQ, TIssue::PdfReference, {{"key", "Count"}});
  const int64_t count = owner["Count"].GetIntegerValue();
  if (std::abs(count) == visibleCount) return;
  Report(PDF_E_VALREQ, TIssue::PdfReference,
         {{"key", "Count"}, {"v1", count}, {"v2", count < 0 ? -visibleCount : visibleCount}});
}

}  // namespace PDF
