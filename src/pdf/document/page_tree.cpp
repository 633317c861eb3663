// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/page_tree.h"

#include <functional>

#include "base/error_codes.h"
#include "base/walk_guards.h"
#include "pdf/document/page.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/file.h"

namespace PDF {
namespace {

constexpr int kMaxKids = 20;
// How many nodes and pages a walk meets before it walks no node again that it has met: enough for any tree that shares
// a node between places, little enough that a tree built to double at every level ends. Each page met is converted
// and checked, so the places also stay within a multiple of the objects met and a few steps for each kid the file
// lists: a tree of a few objects that doubles at every level would otherwise make tens of thousands of copies of one
// page, while a node listed many times over in one Kids shows its pages at each place, as readers show them. Each of
// those places takes a step for the node and one for its page. A kid listed costs a few bytes where an object costs
// tens, so Kids that list a node listing a page hundreds of times over end as soon.
constexpr int kMaxStepsBeforeRepeatsEnd = 1 << 16;
constexpr size_t kMaxStepsPerObjectMet = 32;
constexpr size_t kMaxStepsPerKidListed = 2;
constexpr CVersion kFirstVersionWithTabs = {1, 5};

// Producers mislabel pages, so it is Kids that makes an intermediate node. Only a node that has nothing to show is
// taken at its word. A kid that cannot be read is a page too: it keeps the place of the page that is lost, and is
// counted so that the loss is told.
bool IsPage(const CObjectPtr& node) {
  return !node["Kids"] && !(node["Type"].EqualsName("Pages") && !node["Contents"]);
}

}  // namespace

bool IsPageWithOwnContent(const CObjectPtr& node) { return node["Type"].EqualsName("Page") && node["Contents"]; }

namespace {

// A font, an annotation, a content stream or the catalog listed among the kids is neither a page nor a node. An
// object of another type that has a Subtype is one of those even with a Contents (an annotation's text) or a Parent
// (the field of a widget, the annotation of a pop-up).
bool IsOtherObject(const CObjectPtr& node) {
  if (node.IsStream()) return true;
  const CObjectPtr type = node["Type"];
  if (!type.IsName() || type.EqualsName("Page") || type.EqualsName("Pages") || type.EqualsName("Template"))
    return false;
  if (node["Kids"] || node["MediaBox"]) return false;
  return node["Subtype"] || (!node["Contents"] && !node["Parent"]);
}

// Meets the pages in their order, and an intermediate node at each place that lists it up to a bound, repairing and
// rewriting it only at the first.
class CPageWalk {
 public:
  enum class TMode {
    // Reports a node that has to be skipped.
    Inspect,
    // Rewrites Kids without the nodes that hold no pages, and Count.
    Recount,
  };

  CPageWalk(CFile& file, TMode mode, std::function<void(const CObjectPtr&)> onPage)
      : m_file(file), m_mode(mode), m_onPage(std::move(onPage)) {}

  int GetSkippedNodes() const { return m_skippedNodes; }
  int GetUnreadablePages() const { return m_unreadablePages; }

  // Returns the number of pages.
  int Visit(const CObjectPtr& node, const CObjectPtr& parent = {}) {
    if (!node || node == parent) return 0;
    ++m_steps;
    // It stands for a page that is lost, as a kid that cannot be read does, and readers too show an empty page in its
    // place. The object itself is not taken for the page, which would make one of it where others use it.
    if (IsOtherObject(node)) {
      ++m_unreadablePages;
      m_onPage(MakeDictionary());
      return 1;
    }
    if (IsPage(node)) return VisitPage(node);
    const CObjectPtr kids = node["Kids"];
    const ZEB::CDepthGuard depth(m_depth, ZEB::kMaxWalkDepth);
    // A node or a Kids array met again by another path shows its pages there too, as readers show them; one that is
    // its own ancestor is a loop.
    const ZEB::CCycleGuard nodeOnPath(m_path, node, kMaxPathLength);
    const ZEB::CCycleGuard kidsOnPath(m_path, kids, kMaxPathLength);
    if (!depth || !nodeOnPath || !kidsOnPath) return Skip();
    const bool isNodeNew = m_visited.Visit(node);
    const bool isFirstVisit = isNodeNew && (!kids.IsIndirect() || m_visited.Visit(kids));
    if (!isFirstVisit && HasRepeatedEnough()) return Skip();
    // Its first place keeps it.
    if (isFirstVisit) RepairParent(node, parent);
    // Shown where it stands, as readers show it, rather than giving its place to its Kids. Those stay, so that every
    // walk of the tree meets the same pages; copies of a page leave them out.
    const bool isPageWithContent = IsPageWithOwnContent(node);
    if (isPageWithContent) m_onPage(node);
    const int count = kids.IsArray() && kids.GetSize() > 0 ? VisitKids(node, kids, isFirstVisit) : 0;
    // A page whose Kids hold no page, being empty, of another kind or the page itself, is taken at its word, as
    // readers take it, rather than lost. Without them, it is no node for the other readers of the tree either.
    const bool holdsNoPage = count == 0 && node["Type"].EqualsName("Page");
    if (holdsNoPage) {
      node.DeleteEntry("Kids");
      node.DeleteEntry("Count");
    }
    if (isPageWithContent) {
      node.Unload();
      return count + 1;
    }
    return holdsNoPage ? VisitPage(node) : count;
  }

 private:
  int VisitPage(const CObjectPtr& page) {
    m_visited.Visit(page);
    if (!page.IsDictionary()) ++m_unreadablePages;
    m_onPage(page);
    page.Unload();
    return 1;
  }

  bool HasRepeatedEnough() const {
    const size_t steps = static_cast<size_t>(m_steps);
    return steps > kMaxStepsBeforeRepeatsEnd ||
           steps > kMaxStepsPerObjectMet * m_visited.GetCount() + kMaxStepsPerKidListed * m_kidsListed;
  }

  int Skip() {
    if (m_mode == TMode::Inspect) m_file.ReportError(PDF_E_PAGEKIDS);
    ++m_skippedNodes;
    return 0;
  }

  // A direct parent cannot be referred to.
  static void RepairParent(const CObjectPtr& node, const CObjectPtr& parent) {
    if (node["Parent"] == parent) return;
    if (!parent) node.DeleteEntry("Parent");
    if (parent.IsIndirect()) node.AddEntry("Parent", parent);
  }

  // The Kids of a node are rewritten where the walk meets it first.
  int VisitKids(const CObjectPtr& node, const CObjectPtr& kids, bool isFirstVisit) {
    if (isFirstVisit) m_kidsListed += static_cast<size_t>(kids.GetSize());
    const CObjectPtr kept = m_mode == TMode::Recount && isFirstVisit ? MakeArray() : nullptr;
    int count = 0;
    for (const CObjectPtr& kid : kids.Elements()) {
      const int kidCount = Visit(kid, node);
      if (kidCount > 0) kept.Add(kid);
      count += kidCount;
    }
    if (kept) {
      node.AddEntry("Kids", kept);
      node.AddEntry("Count", MakeInteger(count));
    }
    return count;
  }

  // A node and its Kids for each level.
  static constexpr size_t kMaxPathLength = 2 * ZEB::kMaxWalkDepth;

  CFile& m_file;
  TMode m_mode;
  std::function<void(const CObjectPtr&)> m_onPage;
  ZEB::CVisitedSet<CObjectPtr> m_visited;
  ZEB::CVisitedSet<CObjectPtr> m_path;
  int m_depth = 0;
  int m_steps = 0;
  // Entries of the Kids arrays walked at their first place.
  size_t m_kidsListed = 0;
  int m_skippedNodes = 0;
  int m_unreadablePages = 0;
};

// Writes the changed nodes of a subtree, the lowest first, and gives up the lock that each got when it was created.
class CNodeWriter {
 public:
  void FlushNode(const CObjectPtr& node) {
    const ZEB::CDepthGuard depth(m_depth, ZEB::kMaxWalkDepth);
    if (depth && node.IsDirty() && m_visited.Visit(node)) {
      const CObjectPtr type = node["Type"];
      if (type.EqualsName("Catalog")) FlushNode(node["Pages"]);
      if (type.EqualsName("Pages")) {
        for (const CObjectPtr& kid : node["Kids"].Elements()) FlushNode(kid);
      }
    }
    node.Unlock();
    node.Flush();
  }

 private:
  ZEB::CVisitedSet<CObjectPtr> m_visited;
  int m_depth = 0;
};

CObjectPtr GetOrCreateKids(const CObjectPtr& node) {
  if (!node["Kids"].IsArray()) node.AddEntry("Kids", MakeArray());
  return node["Kids"];
}

void AppendKid(const CObjectPtr& node, const CObjectPtr& kid) {
  node.SetDirty();
  GetOrCreateKids(node).Add(kid);
  kid.AddEntry("Parent", node);
}

}  // namespace

CBTree::CBTree(CFile& file, const CCompliance* compliance) : m_file(file), m_compliance(compliance) {
  const CObjectPtr root = m_file.GetRoot()["Pages"];
  if (!root.IsDictionary() || root["Count"].IsInteger()) return;
  m_indexed = true;
  CPageWalk walk(m_file, CPageWalk::TMode::Recount, std::bind_front(&CBTree::AddToIndex, this));
  root.AddEntry("Count", MakeInteger(walk.Visit(root)));
  m_skippedNodes = walk.GetSkippedNodes();
  m_unreadablePages = walk.GetUnreadablePages();
}

void CBTree::BuildObjectIndex() {
  if (std::exchange(m_indexed, true)) return;
  const CObjectPtr root = m_file.GetRoot()["Pages"];
  if (!root.IsDictionary()) return;
  CPageWalk walk(m_file, CPageWalk::TMode::Inspect, std::bind_front(&CBTree::AddToIndex, this));
  walk.Visit(root);
  m_skippedNodes = walk.GetSkippedNodes();
  m_unreadablePages = walk.GetUnreadablePages();
}

int CBTree::GetSkippedNodeCount() {
  BuildObjectIndex();
  return m_skippedNodes;
}

int CBTree::GetUnreadablePageCount() {
  BuildObjectIndex();
  return m_unreadablePages;
}

void CBTree::AddToIndex(const CObjectPtr& page) {
  m_pages.push_back(page);
  m_pageNumbers.try_emplace(page.Get(), static_cast<int>(m_pages.size()));
}

int CBTree::GetPageCount() {
  BuildObjectIndex();
  return static_cast<int>(m_pages.size());
}

CObjectPtr CBTree::GetPage(int number) {
  return number >= 1 && number <= GetPageCount() ? m_pages[number - 1] : nullptr;
}

int CBTree::GetPageNumber(const CObjectPtr& page) {
  BuildObjectIndex();
  const auto found = m_pageNumbers.find(page.Get());
  return found == m_pageNumbers.end() ? 0 : found->second;
}

CObjectPtr CBTree::CreatePage(const CObjectPtr& sourcePage, ObjectStreamGroup group) {
  CObjectPtr page;
  if (sourcePage.IsIndirect()) page = m_file.MapObject(sourcePage.GetFile(), sourcePage.GetObjNumber()).object;
  // A page has one parent, so a source that is listed twice needs a second copy.
  if (!page || GetPageNumber(page) != 0) page = m_file.CreateIndirectObject();
  // Mapped before, the page may have been given another group.
  page.SetObjectStreamGroup(group);
  page.Load();
  page.AddEntry("Type", MakeName("Page"));
  if (m_compliance && m_compliance->level == ConformanceLevel::A &&
      m_compliance->GetVersion() >= kFirstVersionWithTabs) {
    page.AddEntry("Tabs", MakeName("S"));
  }
  return page;
}

void CBTree::CopyPage(const CObjectPtr& page) {
  BuildObjectIndex();
  if (!GetInheritedAttribute(page, "MediaBox")) page.AddEntry("MediaBox", MakeRectArray(GetDefaultMediaBox()));
  if (!GetInheritedAttribute(page, "Resources")) page.AddEntry("Resources", MakeDictionary());
  if (!Insert(m_file.GetRoot()["Pages"], 1, page)) Insert(SplitRoot(), 1, page);
  AddToIndex(page);
  while (page.IsLocked()) page.Unlock();
  page.Flush();
}

// False if the subtree is full.
bool CBTree::Insert(const CObjectPtr& node, int level, const CObjectPtr& page) {
  const CObjectPtr kids = GetOrCreateKids(node);
  const int kidCount = kids.GetSize();
  const bool holdsPages = level >= m_height;
  if (holdsPages || kidCount == 0 || !Insert(kids[kidCount - 1], level + 1, page)) {
    if (kidCount >= kMaxKids) return false;
    if (holdsPages) {
      AppendKid(node, page);
    } else {
      Insert(AppendNode(node), level + 1, page);
    }
  }
  node.AddEntry("Count", MakeInteger(node["Count"].GetInteger64Value() + 1));
  return true;
}

CObjectPtr CBTree::CreateNode() {
  const CObjectPtr node = m_file.CreateIndirectObject();
  node.Load();
  node.AddEntry("Type", MakeName("Pages"));
  return node;
}

CObjectPtr CBTree::AppendNode(const CObjectPtr& parent) {
  const CObjectPtr node = CreateNode();
  AppendKid(parent, node);
  return node;
}

// Puts a new root above the full one, and an empty node beside that.
CObjectPtr CBTree::SplitRoot() {
  const CObjectPtr& catalog = m_file.GetRoot();
  const CObjectPtr oldRoot = catalog["Pages"];
  const CObjectPtr root = CreateNode();
  root.AddEntry("Count", MakeInteger(oldRoot["Count"].GetIntegerValue()));
  AppendKid(root, oldRoot);
  catalog.AddEntry("Pages", root);
  ++m_height;
  CNodeWriter().FlushNode(oldRoot);
  AppendNode(root);
  return root;
}

void CBTree::Flush() { CNodeWriter().FlushNode(m_file.GetRoot()); }

}  // namespace PDF
