// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <limits>

#include "base/scoped_value.h"
#include "pdf/document/document.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;

constexpr CKeyRule kRootKeys[] = {
    {"Type", Name | Required, Is("Pages")},
    {"Kids", Array | Required},
    {"Count", Integer | Required},
    {"Parent", Dictionary | Indirect | NotRecommended},
};

constexpr CKeyRule kNodeKeys[] = {
    {"Type", Name | Required, Is("Pages")},
    {"Kids", Array | Required},
    {"Count", Integer | Required},
    {"Parent", Dictionary | Indirect | Required},
};

}  // namespace

bool CValidator::IsPageOfDocument(const CObjectPtr& page) {
  CBTree* pages = GetDocument().GetPageTree();
  return pages && page.IsIndirect() && page["Type"].EqualsName("Page") && pages->GetPageNumber(page) != 0;
}

bool CValidator::CheckPageTree(const CObjectPtr& root) {
  const CObjectNumberGuard guard(m_objectNumber, root);
  const CStaticContextDescription context(m_contexts, "pages");
  const ZEB::CScopedValue pageNumber(m_pageNumber, 0);
  const ZEB::CCycleGuard onPath(m_path, root);
  CheckKeys(kRootKeys, root);

  int pageCount = 0;
  if (root["Kids"].IsArray()) {
    if (!CheckPageTreeKids(root, pageCount)) return false;
  } else if (root["Type"].EqualsName("Page")) {
    return OnPage(root, {});
  }
  if (pageCount == 0) {
    root.AddEntry("Count", MakeInteger(0));
    Report(PDF_E_NOPAGES, TIssue::PdfReference);
  }
  return true;
}

bool CValidator::OnPageTreeNode(const CObjectPtr& node, const CObjectPtr& parent, int& pageCount) {
  const CObjectNumberGuard guard(m_objectNumber, node);
  const CStaticContextDescription context(m_contexts, "pages");
  const ZEB::CCycleGuard onPath(m_path, node);
  if (!onPath) {
    Report(PDF_E_PAGEKIDS, TIssue::PdfReference);
    // A conversion copies the pages outside the loop, and needs all findings about them.
    return m_switches.converterMode;
  }
  if (node["Parent"] != parent) Report(PDF_E_PAGEPARENT, TIssue::PdfReference);

  const CObjectPtr kids = node["Kids"];
  if (!kids.IsArray()) {
    pageCount = 1;
    return OnPage(node, parent);
  }
  if (IsPageWithOwnContent(node)) {
    if (!OnPage(node, parent) || !CheckPageTreeKids(node, pageCount)) return false;
    pageCount = std::min(pageCount, std::numeric_limits<int>::max() - 1) + 1;
    return true;
  }

  const int key = CDescendedNodes::GetKey(node, kids);
  if (const auto known = m_memory.pageCounts.find(key); known != m_memory.pageCounts.end()) {
    pageCount = known->second;
    return true;
  }
  CheckKeys(kNodeKeys, node);
  if (!CheckPageTreeKids(node, pageCount)) return false;
  if (key != 0) m_memory.pageCounts[key] = pageCount;
  return true;
}

bool CValidator::CheckPageTreeKids(const CObjectPtr& node, int& pageCount) {
  pageCount = 0;
  for (const CObjectPtr& kid : node["Kids"].Elements()) {
    int kidCount = 0;
    if (!OnPageTreeNode(kid, node, kidCount)) return false;
    pageCount += std::min(kidCount, std::numeric_limits<int>::max() - pageCount);
  }
  const CObjectPtr stated = node["Count"];
  if ((stated.IsInteger() ? stated.GetIntegerValue() : 0) != pageCount) Report(PDF_E_PAGECOUNT, TIssue::PdfReference);
  return true;
}

}  // namespace PDF
