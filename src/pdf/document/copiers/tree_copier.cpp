// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/copiers/tree_copier.h"

#include <algorithm>
#include <vector>

#include "base/trace.h"
#include "pdf/objects/file.h"

namespace PDF {
namespace {

constexpr std::string_view kLinkKeys[] = {"First", "Last", "Prev", "Next", "Parent", "Count"};

}  // namespace

// An item whose children are being copied. Its copy is locked, and so is that of its latest child.
struct CTreeCopier::CLevel {
  CObjectPtr source;
  CObjectPtr target;
  CObjectPtr nextSource;
  CObjectPtr lastChild{};
  // The descendants that show when the item is open.
  int count = 0;
};

CObjectPtr CTreeCopier::CopyRoot(const CObjectPtr& root) {
  if (!root.IsDictionary()) return Copy(root);
  m_visited = {root};
  const CObjectPtr copy = CreateItem(root);
  std::vector<CLevel> levels = {OpenItem(root, copy)};
  while (!levels.empty()) {
    CLevel& level = levels.back();
    const CObjectPtr child = level.nextSource;
    if (child.IsDictionary() && m_visited.insert(child).second) {
      level.nextSource = child["Next"];
      AppendChild(level, CreateItem(child));
      levels.push_back(OpenItem(child, level.lastChild));
      continue;
    }
    if (child.IsDictionary()) ZEB::TraceError("pdfcopy", "Loop detected in tree for obj %d", child.GetObjNumber());
    CloseItem(level);
    const int shown = 1 + std::max(level.target["Count"].GetIntegerValue(), 0);
    levels.pop_back();
    if (!levels.empty()) levels.back().count += shown;
  }
  Release(copy);
  return copy;
}

// An object that was copied in another role keeps that copy, since the links would spoil it.
CObjectPtr CTreeCopier::CreateItem(const CObjectPtr& source) {
  CFile& file = *GetDestination();
  CMappedObject mapped;
  if (source.IsIndirect()) mapped = file.MapObject(source.GetFile(), source.GetObjNumber(), GetGroupFor(source));
  const CObjectPtr item = mapped.isNew ? mapped.object : file.CreateIndirectObject();
  item.SetValueObject(MakeDictionary());
  item.Load();
  return item;
}

// The other entries are no tree nodes, even where they have the same keys, as an action has Next.
CTreeCopier::CLevel CTreeCopier::OpenItem(const CObjectPtr& source, const CObjectPtr& target) {
  for (const auto& [key, value] : source.Entries()) {
    if (std::ranges::count(kLinkKeys, key) != 0) continue;
    if (CObjectPtr copy = OnDictionaryEntry(key, value)) target.AddEntry(key, std::move(copy));
  }
  return {source, target, source["First"]};
}

void CTreeCopier::AppendChild(CLevel& parent, const CObjectPtr& child) {
  child.AddEntry("Parent", parent.target);
  if (const CObjectPtr previous = std::exchange(parent.lastChild, child)) {
    child.AddEntry("Prev", previous);
    previous.AddEntry("Next", child);
    Release(previous);
  } else {
    parent.target.AddEntry("First", child);
  }
}

// ISO 32000-1, table 153: a negative count marks a closed item.
void CTreeCopier::CloseItem(CLevel& item) {
  if (item.lastChild) {
    const bool isClosed = item.source["Count"].GetIntegerValue() < 0;
    item.target.AddEntry("Last", item.lastChild);
    item.target.AddEntry("Count", MakeInteger(isClosed ? -item.count : item.count));
    Release(item.lastChild);
  }
  SortEntries(item);
  item.source.Unload();
}

// The entries come in the order of the source's, with First, Last and Count where First stood, then Prev and Parent;
// Next follows once the next sibling is linked.
void CTreeCopier::SortEntries(const CLevel& item) {
  const auto moveToEnd = [&](std::string_view key) {
    if (const CObjectPtr value = item.target[key]) {
      item.target.DeleteEntry(key);
      item.target.AddEntry(key, value);
    }
  };
  for (const auto& [key, value] : item.source.Entries()) {
    if (key == "First") {
      for (const std::string_view link : {"First", "Last", "Count"}) moveToEnd(link);
    } else if (std::ranges::count(kLinkKeys, key) == 0) {
      moveToEnd(key);
    }
  }
  moveToEnd("Prev");
  moveToEnd("Parent");
}

void CTreeCopier::Release(const CObjectPtr& target) {
  target.Unlock();
  if (GetFlushAfterCopy()) target.Flush();
}

}  // namespace PDF
