// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/trees.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/trace.h"
#include "base/walk_guards.h"
#include "pdf/objects/file.h"

namespace PDF {
namespace {

constexpr int kNodeCapacity = 64;
constexpr int kMaxSuffix = 32768;

int GetRootSize(const CObjectPtr& root) { return root["Nums"].GetSize() + root["Kids"].GetSize(); }

// Goes through the nodes in order, each once, until `searchLeaf` finds something in the array under `leafKey`.
template <class Excludes, class SearchLeaf>
CObjectPtr SearchNodes(const CObjectPtr& root, std::string_view leafKey, Excludes excludes, SearchLeaf searchLeaf) {
  ZEB::CVisitedSet<CObjectPtr> visited;
  std::vector<CObjectPtr> pending = {root};
  while (!pending.empty()) {
    const CObjectPtr node = std::move(pending.back());
    pending.pop_back();
    if (!node.IsDictionary()) continue;
    const CObjectPtr limits = node["Limits"];
    if (limits.IsArray() && limits.GetSize() == 2 && excludes(limits[0], limits[1])) continue;
    if (!visited.Visit(node)) continue;

    if (const CObjectPtr pairs = node[leafKey]; pairs.IsArray()) {
      if (CObjectPtr value = searchLeaf(pairs)) return value;
    } else if (const CObjectPtr kids = node["Kids"]; kids.IsArray() && visited.Visit(kids)) {
      for (int i = kids.GetSize() - 1; i >= 0; --i) pending.push_back(kids[i]);
    }
  }
  return {};
}

// Limits that do not span the keys below them may also pass over the node that holds the key, which readers that read
// the whole tree find, and which the copy of the tree keeps with its Limits made right: when Limits left a node out and
// nothing was found, every node is read.
template <class Excludes, class SearchLeaf>
CObjectPtr SearchTree(const CObjectPtr& root, std::string_view leafKey, Excludes excludes, SearchLeaf searchLeaf) {
  bool isAnyExcluded = false;
  const auto notesExcluded = [&](const CObjectPtr& lower, const CObjectPtr& upper) {
    const bool isExcluded = excludes(lower, upper);
    isAnyExcluded |= isExcluded;
    return isExcluded;
  };
  if (CObjectPtr found = SearchNodes(root, leafKey, notesExcluded, searchLeaf)) return found;
  constexpr auto excludesNothing = [](const CObjectPtr&, const CObjectPtr&) { return false; };
  return isAnyExcluded ? SearchNodes(root, leafKey, excludesNothing, searchLeaf) : CObjectPtr();
}

// Writes a tree from the leaves up, with one open node on each level above them.
class CNameTreeWriter {
 public:
  CNameTreeWriter(CFile& file, const COutputNameTree::Map& entries)
      : m_file(file), m_next(entries.begin()), m_end(entries.end()) {}

  CObjectPtr Write() {
    Node node = MakeLeaf();
    for (size_t level = 0;;) {
      if (m_next == m_end && level == m_open.size()) {
        node.object.Flush();
        return node.object;
      }
      node.object.AddEntry("Limits", MakeArray({node.lowerLimit, MakeString(m_lastKey)}));
      node.object.Flush();

      Node& parent = GetOpenNode(level, node.lowerLimit);
      const CObjectPtr kids = parent.object["Kids"];
      kids.Add(node.object);
      if (m_next == m_end || kids.GetSize() == kNodeCapacity) {
        node = std::exchange(parent, {});
        ++level;
      } else {
        node = MakeLeaf();
        level = 0;
      }
    }
  }

 private:
  struct Node {
    CObjectPtr object;
    CObjectPtr lowerLimit;
  };

  Node MakeLeaf() {
    const CObjectPtr names = MakeArray();
    for (int i = 0; i < kNodeCapacity && m_next != m_end; ++i, ++m_next) {
      m_lastKey = m_next->first;
      names.Add(MakeString(m_lastKey));
      names.Add(m_next->second);
    }
    return {m_file.CreateIndirectObject(MakeDictionary({{"Names", names}}), ObjectStreamGroup::None), names[0]};
  }

  Node& GetOpenNode(size_t level, const CObjectPtr& lowerLimit) {
    if (level == m_open.size()) m_open.emplace_back();
    Node& node = m_open[level];
    if (!node.object) {
      node = {m_file.CreateIndirectObject(MakeDictionary({{"Kids", MakeArray()}}), ObjectStreamGroup::None),
              lowerLimit};
    }
    return node;
  }

  CFile& m_file;
  COutputNameTree::Map::const_iterator m_next;
  COutputNameTree::Map::const_iterator m_end;
  std::string_view m_lastKey;
  std::vector<Node> m_open;
};

}  // namespace

CObjectPtr FindInNameTree(const CObjectPtr& root, std::string_view key) {
  const auto excludes = [key](const CObjectPtr& lower, const CObjectPtr& upper) {
    return lower.GetStringValue().View() > key || upper.GetStringValue().View() < key;
  };
  return SearchTree(root, "Names", excludes, [key](const CObjectPtr& names) {
    for (int i = 0; i < names.GetSize(); i += 2) {
      if (names[i].GetStringValue().View() == key) return names[i + 1];
    }
    return CObjectPtr();
  });
}

CNumberTreeEntry FindInNumberTree(const CObjectPtr& root, int32_t key) {
  const auto excludes = [key](const CObjectPtr& lower, const CObjectPtr& upper) {
    return key < lower.GetIntegerValue() || key > upper.GetIntegerValue();
  };
  // A leaf whose keys stand out of order, or whose Limits are missing or wider than its keys, does not hold the
  // answer for certain: a later leaf may hold the key itself. Only the key itself ends the search; otherwise the
  // greatest number below it that any leaf holds is the answer, the last of equal ones in a leaf.
  CNumberTreeEntry best;
  const CObjectPtr exact = SearchTree(root, "Nums", excludes, [&](const CObjectPtr& numbers) {
    for (int i = 0; i + 1 < numbers.GetSize(); i += 2) {
      // Readers pass over a key that is no integer, as the analysis of the tree reports it.
      if (!numbers[i].IsInteger()) continue;
      const int32_t number = numbers[i].GetIntegerValue();
      if (number <= key && (!best.value || number >= best.key)) best = {number, numbers[i + 1]};
    }
    return best.value && best.key == key ? best.value : CObjectPtr();
  });
  if (exact) best.value = exact;
  return best;
}

// The search goes through the leaves in order and ends at the first whose last entry with the key has a value; it
// first passes over the nodes whose Limits leave the key out, and reads them only when no other leaf holds the key.
// So a key has the value of the first leaf within its Limits that answers it, or else of the first leaf that does.
CNumberTreeIndex::CNumberTreeIndex(const CObjectPtr& root) : m_root(root), m_rootSize(GetRootSize(root)) {
  // A node or the array of a leaf, and the keys that its Limits and those of the nodes above it span.
  struct CBounded {
    CObjectPtr object;
    int32_t lower;
    int32_t upper;
  };
  std::vector<CBounded> leaves;
  ZEB::CVisitedSet<CObjectPtr> visited;
  std::vector<CBounded> pending = {{root, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}};
  size_t size = 0;
  while (!pending.empty()) {
    auto [node, lower, upper] = std::move(pending.back());
    pending.pop_back();
    if (!node.IsDictionary()) continue;
    if (const CObjectPtr limits = node["Limits"]; limits.IsArray() && limits.GetSize() == 2) {
      lower = std::max(lower, limits[0].GetIntegerValue());
      upper = std::min(upper, limits[1].GetIntegerValue());
    }
    const CObjectPtr numbers = node["Nums"];
    const CObjectPtr kids = numbers.IsArray() ? CObjectPtr() : node["Kids"];
    // Met again, a node is where the order of the search depends on the key.
    if (!visited.Visit(node)) {
      m_isSearched = true;
      return;
    }
    if (numbers.IsArray()) {
      leaves.push_back({numbers, lower, upper});
      size += numbers.GetSize() / 2;
    }
    for (int i = kids.IsArray() ? kids.GetSize() - 1 : -1; i >= 0; --i) pending.push_back({kids[i], lower, upper});
  }

  m_entries.reserve(size);
  for (int leaf = 0; leaf < static_cast<int>(leaves.size()); ++leaf) {
    const auto& [numbers, lower, upper] = leaves[leaf];
    for (int i = 0; i + 1 < numbers.GetSize(); i += 2) {
      if (!numbers[i].IsInteger()) continue;
      const int32_t key = numbers[i].GetIntegerValue();
      m_entries.push_back({key, leaf, i, lower <= key && key <= upper, numbers[i + 1]});
    }
  }
  // Of the entries of a key in a leaf, the search reads the last.
  std::ranges::sort(m_entries, {},
                    [](const CEntry& entry) { return std::tuple(entry.key, entry.leaf, entry.position); });
  auto kept = m_entries.begin();
  for (auto first = m_entries.begin(); first != m_entries.end();) {
    const auto end = std::find_if(first, m_entries.end(), [&](const CEntry& entry) { return entry.key != first->key; });
    auto answer = end;
    for (auto entry = first; entry != end; ++entry) {
      const bool isLastOfLeaf = entry + 1 == end || entry[1].leaf != entry->leaf;
      if (!isLastOfLeaf || !entry->value) continue;
      if (answer == end || (entry->isWithinLimits && !answer->isWithinLimits)) answer = entry;
    }
    if (answer != end) {
      if (answer != kept) *kept = std::move(*answer);
      ++kept;
    }
    first = end;
  }
  m_entries.erase(kept, m_entries.end());
  m_entries.shrink_to_fit();
}

bool CNumberTreeIndex::Indexes(const CObjectPtr& root) const {
  return root == m_root && GetRootSize(root) == m_rootSize;
}

CObjectPtr CNumberTreeIndex::Find(int32_t key) const {
  if (m_isSearched) {
    const CNumberTreeEntry entry = FindInNumberTree(m_root, key);
    return entry.key == key ? entry.value : CObjectPtr();
  }
  const auto found = std::ranges::lower_bound(m_entries, key, {}, &CEntry::key);
  return found == m_entries.end() || found->key != key ? CObjectPtr() : found->value;
}

CObjectPtr COutputNameTree::Find(std::string_view key) const {
  const auto found = m_entries.find(key);
  return found == m_entries.end() ? CObjectPtr() : found->second;
}

bool COutputNameTree::Insert(std::string_view key, CObjectPtr object) {
  m_entries.insert_or_assign(std::string(key), std::move(object));
  return true;
}

bool COutputNameTree::AddUnique(CTextString& key, CObjectPtr object) {
  if (!m_entries.contains(key.View())) return Insert(key, std::move(object));
  for (int& suffix = m_nextSuffix[key]; suffix <= kMaxSuffix; ++suffix) {
    CTextString candidate = key;
    candidate.Append(ZEB::FormatW(u" (%d)", suffix));
    if (!m_entries.contains(candidate.View())) {
      key = std::move(candidate);
      return Insert(key, std::move(object));
    }
  }
  return false;
}

void COutputNameTree::Clear() {
  m_entries.clear();
  m_nextSuffix.clear();
  m_file = nullptr;
}

bool COutputNameTree::Load(const CObjectPtr&) {
  ZEB::TraceDebug("Output name tree", "An output name tree is only built and written; it is not loaded.");
  return false;
}

CObjectPtr COutputNameTree::Save(CFile& file) {
  m_file = &file;
  return m_entries.empty() ? CObjectPtr() : CNameTreeWriter(file, m_entries).Write();
}

CObjectPtr COutputNameTree::Save(CDocument*) { return m_file ? Save(*m_file) : CObjectPtr(); }

}  // namespace PDF
