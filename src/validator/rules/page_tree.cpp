// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <limits>
#include <vector>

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
  ReportRepairedPageTree();

  int pageCount = 0;
  // Kids that are all no pages lead to none either, though a walk of them would count a page for each.
  CBTree* const tree = GetDocument().GetPageTree();
  if (tree && tree->IsTakenByType()) return CheckPagesFoundByType(pageCount);
  if (root["Kids"].IsArray()) {
    if (!CheckPageTreeKids(root, pageCount)) return false;
  } else if (root["Type"].EqualsName("Page")) {
    return OnPage(root, {});
  }
  if (pageCount == 0 && !CheckPagesFoundByType(pageCount)) return false;
  if (pageCount == 0) {
    root.AddEntry("Count", MakeInteger(0));
    Report(PDF_E_NOPAGES, TIssue::PdfReference);
  }
  return true;
}

// Where the tree leads to no page, the document takes the objects of Type Page that the file defines, and a conversion
// copies them; they are checked as the tree's pages would be, and the tree is damaged.
bool CValidator::CheckPagesFoundByType(int& pageCount) {
  CBTree* pages = GetDocument().GetPageTree();
  pageCount = pages ? pages->GetPageCount() : 0;
  if (pageCount > 0) Report(PDF_E_PAGEKIDS, TIssue::PdfReference);
  for (int number = 1; number <= pageCount; ++number) {
    if (!OnPage(pages->GetPage(number), {})) return false;
  }
  return true;
}

bool CValidator::OnPageTreeNode(const CObjectPtr& node, const CObjectPtr& parent, int& pageCount) {
  std::vector<CPageTreeLevel> levels;
  if (!EnterPageTreeNode(node, parent, pageCount, levels)) return false;
  return levels.empty() || WalkPageTreeLevels(levels, pageCount);
}

// A node is checked before its kids and its Count after them.
bool CValidator::EnterPageTreeNode(const CObjectPtr& node, const CObjectPtr& parent, int& pageCount,
                                   std::vector<CPageTreeLevel>& levels) {
  const CObjectNumberGuard guard(m_objectNumber, node);
  const CStaticContextDescription context(m_contexts, "pages");
  const CObjectPtr kids = node["Kids"];
  if (!kids.IsArray()) {
    const ZEB::CCycleGuard onPath(m_path, node);
    if (!onPath) return OnPageTreeLoop();
    if (node["Parent"] != parent) Report(PDF_E_PAGEPARENT, TIssue::PdfReference);
    // The document leaves it out, and takes the pages that the file defines where the tree then leads to none.
    if (IsNodeWithoutKids(node)) {
      Report(PDF_E_PAGEKIDS, TIssue::PdfReference);
      return true;
    }
    pageCount = 1;
    return OnPage(node, parent);
  }
  // The nodes above are on a path of their own, so that the walks of a page's content have the whole of theirs.
  if (m_path.Contains(node) || m_pageTreePath.Contains(node)) return OnPageTreeLoop();
  if (node["Parent"] != parent) Report(PDF_E_PAGEPARENT, TIssue::PdfReference);
  const bool isPageWithContent = IsPageWithOwnContent(node);
  int key = 0;
  if (isPageWithContent) {
    const ZEB::CCycleGuard onPath(m_path, node);
    if (!OnPage(node, parent)) return false;
  } else {
    key = CDescendedNodes::GetKey(node, kids);
    if (const auto known = m_memory.pageCounts.find(key); known != m_memory.pageCounts.end()) {
      pageCount = known->second;
      return true;
    }
    CheckKeys(kNodeKeys, node);
  }
  m_pageTreePath.Visit(node);
  levels.push_back({node, kids, key, isPageWithContent});
  return true;
}

bool CValidator::OnPageTreeLoop() {
  Report(PDF_E_PAGEKIDS, TIssue::PdfReference);
  // A conversion copies the pages outside the loop, and needs all findings about them.
  return m_switches.converterMode;
}

// The levels are kept here rather than on the stack of calls, so that a tree of any depth is checked whole.
bool CValidator::WalkPageTreeLevels(std::vector<CPageTreeLevel>& levels, int& pageCount) {
  struct CPathClearer {
    ~CPathClearer() {
      for (const CPageTreeLevel& level : levels) path.Forget(level.node);
    }
    ZEB::CVisitedSet<CObjectPtr>& path;
    std::vector<CPageTreeLevel>& levels;
  } clearer{m_pageTreePath, levels};
  for (;;) {
    CPageTreeLevel& level = levels.back();
    int count = 0;
    if (level.next < level.kids.GetSize()) {
      // Copies: entering a node adds a level, which may move the others.
      const CObjectPtr kid = level.kids[level.next++];
      const CObjectPtr parent = level.node;
      const size_t depth = levels.size();
      if (!EnterPageTreeNode(kid, parent, count, levels)) return false;
      if (levels.size() > depth) continue;
    } else {
      count = LeavePageTreeNode(level);
      m_pageTreePath.Forget(level.node);
      levels.pop_back();
      if (levels.empty()) {
        pageCount = count;
        return true;
      }
    }
    int& total = levels.back().pageCount;
    total += std::min(count, std::numeric_limits<int>::max() - total);
  }
}

int CValidator::LeavePageTreeNode(const CPageTreeLevel& level) {
  const CObjectNumberGuard guard(m_objectNumber, level.node);
  const CStaticContextDescription context(m_contexts, "pages");
  CheckPageCount(level.node, level.pageCount);
  if (level.isPageWithContent) return std::min(level.pageCount, std::numeric_limits<int>::max() - 1) + 1;
  if (level.key != 0) m_memory.pageCounts[level.key] = level.pageCount;
  return level.pageCount;
}

// The tree of the document mends the Count and Parent entries of its nodes as it is read, before this walk meets
// them; what it mended, the file had wrong (ISO 32000-1, table 29).
void CValidator::ReportRepairedPageTree() {
  CBTree* pages = GetDocument().GetPageTree();
  if (!pages) return;
  if (pages->IsRecounted()) Report(PDF_E_PAGECOUNT, TIssue::PdfReference);
  if (pages->GetRepairedParentCount() > 0) Report(PDF_E_PAGEPARENT, TIssue::PdfReference);
}

void CValidator::CheckPageCount(const CObjectPtr& node, int pageCount) {
  const CObjectPtr stated = node["Count"];
  if ((stated.IsInteger() ? stated.GetIntegerValue() : 0) != pageCount) Report(PDF_E_PAGECOUNT, TIssue::PdfReference);
}

bool CValidator::CheckPageTreeKids(const CObjectPtr& node, int& pageCount) {
  pageCount = 0;
  for (const CObjectPtr& kid : node["Kids"].Elements()) {
    int kidCount = 0;
    if (!OnPageTreeNode(kid, node, kidCount)) return false;
    pageCount += std::min(kidCount, std::numeric_limits<int>::max() - pageCount);
  }
  CheckPageCount(node, pageCount);
  return true;
}

}  // namespace PDF
