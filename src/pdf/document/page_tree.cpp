// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/page_tree.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "base/error_codes.h"
#include "base/walk_guards.h"
#include "pdf/document/page.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/file.h"
#include "pdf/objects/file/xref_table.h"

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

// An object of Type Page stays a page whatever its Kids, as the walk takes it where it finds none below it.
bool IsNodeWithoutKids(const CObjectPtr& node) {
  return !node["Kids"].IsArray() && !IsPage(node) && !node["Type"].EqualsName("Page");
}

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
  int GetRepairedParents() const { return m_repairedParents; }
  int GetUnreadablePages() const { return m_unreadablePages; }
  // Whether an intermediate node met has no Kids array, so that the pages below it are lost to the tree.
  bool MetNodeWithoutKids() const { return m_metNodeWithoutKids; }

  // Returns the number of pages. The walk keeps its levels itself, so that a tree as deep as its file has nodes, such
  // as one that chains each page to a node holding the rest, is read whole.
  int Visit(const CObjectPtr& root) {
    std::vector<CLevel> levels;
    int count = Enter(root, {}, levels);
    while (!levels.empty()) {
      CLevel& level = levels.back();
      if (level.walksKids && level.next < level.kids.GetSize()) {
        // Copies: entering a node adds a level, which may move the others.
        const CObjectPtr kid = level.kids[level.next++];
        const CObjectPtr node = level.node;
        level.kid = kid;
        const size_t depth = levels.size();
        count = Enter(kid, node, levels);
        if (levels.size() > depth) continue;
      } else {
        count = Leave(levels.back());
        levels.pop_back();
        if (levels.empty()) break;
      }
      AddKid(levels.back(), count);
    }
    return count;
  }

 private:
  // An intermediate node whose kids are being walked.
  struct CLevel {
    CObjectPtr node;
    CObjectPtr kids;
    bool walksKids = false;
    bool isFirstVisit = false;
    bool isPageWithContent = false;
    // The Kids that the node gets in place of its own, in a recount at its first place.
    CObjectPtr kept;
    // The kid being walked is kids[next - 1].
    int next = 0;
    CObjectPtr kid;
    int count = 0;
  };

  // Returns the pages of a page or of a node that has to be skipped; a node to walk is put on the levels instead.
  int Enter(const CObjectPtr& node, const CObjectPtr& parent, std::vector<CLevel>& levels) {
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
    // A node or a Kids array met again by another path shows its pages there too, as readers show them; one that is
    // its own ancestor is a loop.
    if (!m_path.Visit(node)) return Skip();
    if (!m_path.Visit(kids)) {
      m_path.Forget(node);
      return Skip();
    }
    const bool isNodeNew = m_visited.Visit(node);
    const bool isFirstVisit = isNodeNew && (!kids.IsIndirect() || m_visited.Visit(kids));
    if (!isFirstVisit && HasRepeatedEnough()) {
      m_path.Forget(kids);
      m_path.Forget(node);
      return Skip();
    }
    // Its first place keeps it.
    if (isFirstVisit && RepairParent(node, parent) && parent) ++m_repairedParents;
    CLevel& level = levels.emplace_back();
    level.node = node;
    level.kids = kids;
    level.isFirstVisit = isFirstVisit;
    // Shown where it stands, as readers show it, rather than giving its place to its Kids. Those stay, so that every
    // walk of the tree meets the same pages; copies of a page leave them out.
    level.isPageWithContent = IsPageWithOwnContent(node);
    if (level.isPageWithContent) m_onPage(node);
    level.walksKids = kids.IsArray() && kids.GetSize() > 0;
    m_metNodeWithoutKids = m_metNodeWithoutKids || IsNodeWithoutKids(node);
    if (level.walksKids) {
      // The Kids of a node are rewritten where the walk meets it first.
      if (isFirstVisit) m_kidsListed += static_cast<size_t>(kids.GetSize());
      if (m_mode == TMode::Recount && isFirstVisit) level.kept = MakeArray();
    }
    return 0;
  }

  void AddKid(CLevel& level, int kidCount) {
    if (kidCount > 0 && level.kept) level.kept.Add(level.kid);
    level.count += kidCount;
  }

  // Returns the pages of a node whose kids have all been walked.
  int Leave(const CLevel& level) {
    const CObjectPtr& node = level.node;
    m_path.Forget(level.kids);
    m_path.Forget(node);
    if (level.kept) {
      node.AddEntry("Kids", level.kept);
      node.AddEntry("Count", MakeInteger(level.count));
    }
    // A page whose Kids hold no page, being empty, of another kind or the page itself, is taken at its word, as
    // readers take it, rather than lost. Without them, it is no node for the other readers of the tree either.
    const bool holdsNoPage = level.count == 0 && node["Type"].EqualsName("Page");
    if (holdsNoPage) {
      node.DeleteEntry("Kids");
      node.DeleteEntry("Count");
    }
    if (level.isPageWithContent) {
      node.Unload();
      return level.count + 1;
    }
    return holdsNoPage ? VisitPage(node) : level.count;
  }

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

  // A direct parent cannot be referred to. Returns whether the node's Parent changed.
  static bool RepairParent(const CObjectPtr& node, const CObjectPtr& parent) {
    if (node["Parent"] == parent) return false;
    if (!parent) {
      node.DeleteEntry("Parent");
      return true;
    }
    if (!parent.IsIndirect()) return false;
    node.AddEntry("Parent", parent);
    return true;
  }

  CFile& m_file;
  TMode m_mode;
  std::function<void(const CObjectPtr&)> m_onPage;
  ZEB::CVisitedSet<CObjectPtr> m_visited;
  // The nodes and Kids arrays of the levels being walked.
  ZEB::CVisitedSet<CObjectPtr> m_path;
  int m_steps = 0;
  // Entries of the Kids arrays walked at their first place.
  size_t m_kidsListed = 0;
  int m_skippedNodes = 0;
  int m_repairedParents = 0;
  int m_unreadablePages = 0;
  bool m_metNodeWithoutKids = false;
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

// A root that is neither a node nor a page, such as the document information or an annotation put in its place, holds
// no page: readers show none, and taking it for a page would make a blank one of it (ISO 32000-1, 7.7.3.2 and
// 7.7.3.3). A root with content of its own, a stream or an array of them, is shown, as a page that lacks its Type is;
// the text of an annotation is no content.
bool IsLostRoot(const CObjectPtr& root) {
  const CObjectPtr contents = root["Contents"];
  return !root["Kids"] && !root["Type"].EqualsName("Page") && !root["Type"].EqualsName("Pages") &&
         !contents.IsStream() && !contents.IsArray();
}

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
  if (!root.IsDictionary() || root["Count"].IsInteger() || IsLostRoot(root)) return;
  m_indexed = true;
  m_isRecounted = true;
  CPageWalk walk(m_file, CPageWalk::TMode::Recount, std::bind_front(&CBTree::AddToIndex, this));
  walk.Visit(root);
  m_skippedNodes = walk.GetSkippedNodes();
  m_unreadablePages = walk.GetUnreadablePages();
  if (walk.MetNodeWithoutKids() || LeadsToNoReadablePage(false)) TakePagesByType();
  root.AddEntry("Count", MakeInteger(static_cast<int>(m_pages.size())));
  m_repairedParents = walk.GetRepairedParents();
}

void CBTree::BuildObjectIndex() {
  if (std::exchange(m_indexed, true)) return;
  const CObjectPtr root = m_file.GetRoot()["Pages"];
  if (!root.IsDictionary() || IsLostRoot(root)) {
    TakePagesByType();
    return;
  }
  CPageWalk walk(m_file, CPageWalk::TMode::Inspect, std::bind_front(&CBTree::AddToIndex, this));
  walk.Visit(root);
  m_skippedNodes = walk.GetSkippedNodes();
  m_repairedParents = walk.GetRepairedParents();
  m_unreadablePages = walk.GetUnreadablePages();
  if (walk.MetNodeWithoutKids() || LeadsToNoReadablePage(root["Count"].GetIntegerValue() > 0)) TakePagesByType();
}

// ISO 32000-1, 7.7.3.2: Kids holds references to the nodes and pages below. A tree that promised pages, by its Count or
// by kids that stand for pages, and that leads to none that can be read, as when damage left of the reference to its
// only page a number, or nothing, has lost them, as a tree without Kids has.
bool CBTree::LeadsToNoReadablePage(bool isCounted) const {
  return std::ssize(m_pages) == m_unreadablePages && (isCounted || m_unreadablePages > 0);
}

// ISO 32000-1, 7.7.3.3: the pages are the leaves of the tree. Where a tree that is lost, or whose nodes lost their
// Kids, leads to no page, readers show the objects of Type Page that the file defines; so does this, in the order in
// which the file defines them, which keeps the first page of a linearized file first where the end that held its tree
// was cut off, and counts the tree as a node left out, which tells of the damage. A tree whose Kids are all arrays
// holds what they list, and an empty one no page unless it promised some. The empty pages that stand for kids which are
// no pages give way to those that the file defines.
void CBTree::TakePagesByType() {
  if (std::ssize(m_pages) > m_unreadablePages || !m_file.IsParsed()) return;
  const CXRefTable& table = m_file.GetXRefTable();
  struct SPlacedPage {
    // That of its definition, or that of its object stream and its index there.
    std::pair<int64_t, int64_t> place;
    CObjectPtr page;
  };
  const auto placeOf = [&table](int number) {
    const CXRefEntry& entry = table.FindEntry(number);
    if (entry.kind != CXRefEntry::Kind::Compressed) return std::pair{entry.first, int64_t{-1}};
    return std::pair{table.FindEntry(static_cast<int>(entry.first)).first, static_cast<int64_t>(entry.second)};
  };
  std::vector<SPlacedPage> found;
  for (int number = 1; number < m_file.GetObjectCount(); ++number) {
    const CObjectPtr object = m_file.GetObject(number);
    if (object.IsDictionary() && !object.IsStream() && !object["Kids"] && object["Type"].EqualsName("Page")) {
      found.push_back({placeOf(number), object});
    }
  }
  if (found.empty()) return;
  std::ranges::stable_sort(found, {}, &SPlacedPage::place);
  m_pages.clear();
  m_pageNumbers.clear();
  m_unreadablePages = 0;
  m_isTakenByType = true;
  for (const SPlacedPage& placed : found) AddToIndex(placed.page);
  if (!m_pages.empty()) ++m_skippedNodes;
}

bool CBTree::IsTakenByType() {
  BuildObjectIndex();
  return m_isTakenByType;
}

int CBTree::GetSkippedNodeCount() {
  BuildObjectIndex();
  return m_skippedNodes;
}

int CBTree::GetRepairedParentCount() {
  BuildObjectIndex();
  return m_repairedParents;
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
