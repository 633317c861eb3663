// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cstdlib>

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
  CheckOutlineChildren(root);
  return true;
}

bool CValidator::OnOutlineItem(const CObjectPtr& item, const CObjectPtr& expectedParent) {
  const CPathGuard onPath(*this, item, "First");
  if (!onPath) return true;
  const CObjectNumberGuard guard(m_objectNumber, item);
  const CStaticContextDescription context(m_contexts, "outline item");
  CheckKeys(kItemKeys, item);
  CheckLink(item, "Parent", expectedParent);
  if (!m_memory.outlineItems.Descend(item, item["First"])) return true;

  CheckDestinationAndAction(item);
  CheckOutlineChildren(item);
  CheckIsStructElement(item, "SE");
  return true;
}

void CValidator::CheckOutlineChildren(const CObjectPtr& owner) {
  ZEB::CVisitedSet<int> siblings;
  CObjectPtr previous;
  int64_t visibleCount = 0;
  for (CObjectPtr item = owner["First"]; IsPresent(item); item = item["Next"]) {
    if (item.IsIndirect() && !siblings.Visit(item.GetObjNumber())) {
      ReportCycle("Next");
      break;
    }
    OnOutlineItem(item, owner);
    CheckLink(item, "Prev", previous);
    // The Count of a closed item is negative.
    visibleCount += 1 + std::max<int64_t>(item["Count"].GetIntegerValue(), 0);
    previous = item;
  }
  CheckLink(owner, "Last", previous);
  CheckOutlineCount(owner, visibleCount);
}

void CValidator::CheckOutlineCount(const CObjectPtr& owner, int64_t visibleCount) {
  if (visibleCount != 0 && !IsPresent(owner["Count"])) Report(PDF_E_KEYREQ, TIssue::PdfReference, {{"key", "Count"}});
  const int64_t count = owner["Count"].GetIntegerValue();
  if (std::abs(count) == visibleCount) return;
  Report(PDF_E_VALREQ, TIssue::PdfReference,
         {{"key", "Count"}, {"v1", count}, {"v2", count < 0 ? -visibleCount : visibleCount}});
}

}  // namespace PDF
