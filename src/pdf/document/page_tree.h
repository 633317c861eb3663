// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <unordered_map>
#include <vector>

#include "pdf/objects/compliance.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

// A page that has content of its own, even when it also has Kids: it is shown where it stands, and the pages that its
// Kids hold follow it.
bool IsPageWithOwnContent(const CObjectPtr& node);
// An intermediate node whose Kids are lost or no array: the pages below it are lost to the tree, and it is no page.
bool IsNodeWithoutKids(const CObjectPtr& node);

// The page tree of a file. One walk finds the pages, whatever the Count entries claim. New pages are appended at the
// end and written at once, as is every subtree that is full. Page numbers start at 1.
class CBTree {
 public:
  // Rebuilds Kids and Count if the root has no Count. The compliance, if given, must outlive the tree.
  CBTree(CFile& file, const CCompliance* compliance);

  int GetPageCount();
  // Empty if there is no such page.
  CObjectPtr GetPage(int number);
  // 0 if the tree does not hold the page.
  int GetPageNumber(const CObjectPtr& page);
  // Walks the tree now rather than at the first question. The walk repairs the Parent of intermediate nodes, and
  // reports and skips a node that it meets twice.
  void BuildObjectIndex();
  // The intermediate nodes that the walk left out, having met them before or too deep down.
  int GetSkippedNodeCount();
  // The intermediate nodes whose Parent the walk set to the node that lists them, as the file did not.
  int GetRepairedParentCount();
  // Whether the root had no Count, so that the tree wrote every node's Kids and Count anew as it was read.
  bool IsRecounted() const { return m_isRecounted; }
  // The pages that are no page: a reference to an object that is missing or damaged, a number, or an object of another
  // kind, which an empty page stands for.
  int GetUnreadablePageCount();
  // Whether the pages are the objects of Type Page that the file defines, in place of those of a tree that led to none.
  bool IsTakenByType();

  // The locked, still empty page that stands for a page of another file.
  // `group` is the object-stream group of a new page object.
  CObjectPtr CreatePage(const CObjectPtr& sourcePage, ObjectStreamGroup group = ObjectStreamGroup::None);
  // Completes a page, makes it the last of the document and writes it.
  void CopyPage(const CObjectPtr& page);
  // Writes the nodes that are still open, and the catalog.
  void Flush();

 private:
  void AddToIndex(const CObjectPtr& page);
  void TakePagesByType();
  bool LeadsToNoReadablePage(bool isCounted) const;
  bool Insert(const CObjectPtr& node, int level, const CObjectPtr& page);
  CObjectPtr CreateNode();
  CObjectPtr AppendNode(const CObjectPtr& parent);
  CObjectPtr SplitRoot();

  CFile& m_file;
  const CCompliance* m_compliance;
  bool m_indexed = false;
  bool m_isRecounted = false;
  std::vector<CObjectPtr> m_pages;
  std::unordered_map<const CObject*, int> m_pageNumbers;
  int m_height = 1;  // Counts only the splits made here.
  int m_skippedNodes = 0;
  int m_repairedParents = 0;
  int m_unreadablePages = 0;
  bool m_isTakenByType = false;
};

}  // namespace PDF
