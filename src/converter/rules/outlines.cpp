// SPDX-License-Identifier: Apache-2.0
// The outline tree (ISO 32000-1, 12.3.3). Its links and counts are made anew, so that damage to them is left behind.

#include <algorithm>
#include <vector>

#include "base/trace.h"
#include "base/walk_guards.h"
#include "converter/embedded_files.h"
#include "converter/rules/action_rules.h"
#include "converter/rules/open_object.h"
#include "converter/rules/role_rules.h"
#include "converter/trace.h"

namespace PDF {
namespace {

constexpr std::string_view kLinkKeys[] = {"First", "Last", "Prev", "Next", "Parent", "Count"};

bool IsNumberArray(const CObjectPtr& value) {
  return value.IsArray() && std::ranges::all_of(value.Elements(), [](const CObjectPtr& e) { return e.IsNumber(); });
}

// ISO 32000-1, table 153: F is a number of flags, C an array of colour components and Dest a destination or its name.
// Readers pass over a value of another type, and so does the copy.
bool IsOfItsType(std::string_view key, const CObjectPtr& value) {
  if (key == "F") return value.IsNumber();
  if (key == "Dest") return value.IsArray() || value.IsName() || value.IsString() || value.IsDictionary();
  return key != "C" || IsNumberArray(value);
}

// A dictionary of no action type whose D is a destination or its name (ISO 32000-1, 12.3.2.3, the form that a
// named destination may take). Readers that follow it under an item's Dest go to its D, and it has no action to
// convert.
bool IsDestinationDictionary(const CObjectPtr& value) {
  const CObjectPtr destination = value["D"];
  return value.IsDictionary() && !value["S"].IsName() &&
         (destination.IsArray() || destination.IsName() || destination.IsString());
}

CConvertedAction ConvertItemEntry(CConverter& converter, std::string_view key, const CObjectPtr& value) {
  if (!IsOfItsType(key, value)) return {key};
  if (key == "Dest" && IsDestinationDictionary(value)) {
    return {key, converter.TraverseUnderKey(value["D"], RoleDestination)};
  }
  if (key == "A" || (key == "Dest" && value.IsDictionary())) return ConvertAction(converter, value);
  if (key == "Dest") return {key, converter.TraverseUnderKey(value, RoleDestination)};
  // The metadata of an outline or an item is repaired as that of any other dictionary.
  if (key == "Metadata") return {key, converter.ConvertMetadata(value)};
  if (key == "AF" && CEmbeddedFileConverter::ListsFileSpecifications(value)) {
    if (converter.IsPDFA3()) return {key, converter.TraverseUnderKey(value, RoleFileSpec)};
    converter.GetEmbeddedFiles().ReportLostFiles(value);
    return {key};
  }
  if (key == "SE") {
    return {key, converter.HasObjectMark(value, TObjectMark::StructElement) ? FindInOutput(converter, value) : nullptr};
  }
  return {key, converter.TraverseUnderKey(value, key == "Title" ? RoleTitle : RoleNone)};
}

enum class TOutlineNode { Root, Item };

void CopyItemEntries(CConverter& converter, const CObjectPtr& source, const CObjectPtr& target, TOutlineNode node) {
  const ZEB::CScopedValue holder(converter.GetCopyState().holder, source);
  converter.ReportDamagedObject(source);
  // Dest is not permitted beside A (ISO 32000-1, table 153). The destination is what the item does, as the link
  // annotation reads it, and the action stands only where the destination leads nowhere.
  const bool hasBoth = source.Has("Dest") && source.Has("A");
  for (const auto& [key, value] : source.Entries()) {
    if (std::ranges::count(kLinkKeys, key) || (hasBoth && key == "A")) continue;
    const CConvertedAction entry = ConvertItemEntry(converter, key, value);
    if (entry.value) target.AddEntry(converter.MakeValidName(entry.key), entry.value);
  }
  if (hasBoth && target.Has("Dest")) {
    ReportRemovedActions(converter, source["A"]);
    converter.GetEmbeddedFiles().ReportFilesOfRemovedHolder(source["A"]);
  } else if (hasBoth) {
    const CConvertedAction entry = ConvertItemEntry(converter, "A", source["A"]);
    if (entry.value) target.AddEntry(entry.key, entry.value);
  }
  // An item is required to have a title, a text string. Readers show none for a title of another type.
  if (node == TOutlineNode::Item && !target["Title"].IsString()) target.AddEntry("Title", MakeString(""));
  // The root is the outline dictionary, whatever else its Type says.
  if (node == TOutlineNode::Root && target.Has("Type")) target.AddEntry("Type", MakeName("Outlines"));
}

// An item whose children are being copied.
struct CLevel {
  CObjectPtr source;
  CObjectPtr target;
  CObjectPtr nextChild = source["First"];
  COpenObject lastChild;
  int64_t visibleCount = 0;
};

class COutlineCopier {
 public:
  explicit COutlineCopier(CConverter& converter) : m_converter(converter) {}

  void Copy(const CObjectPtr& source, const CObjectPtr& target) {
    m_visited.Visit(source.GetObjNumber());
    Enter(source, target, TOutlineNode::Root);
    while (!m_levels.empty()) {
      if (HasNextChild(m_levels.back())) {
        EnterNextChild();
      } else {
        Leave();
      }
    }
  }

 private:
  void Enter(const CObjectPtr& source, const CObjectPtr& target, TOutlineNode node) {
    CopyItemEntries(m_converter, source, target, node);
    m_levels.push_back({source, target});
  }

  bool HasNextChild(CLevel& level) {
    for (;;) {
      if (!level.nextChild.IsDictionary()) return false;
      if (!level.nextChild.IsIndirect() || m_visited.Visit(level.nextChild.GetObjNumber())) return true;
      ZEB::TraceError(kConverterComponent, "Loop detected in tree for obj %d", level.nextChild.GetObjNumber());
      // A loop ends the items that lead round it.
      level.nextChild = {};
    }
  }

  void EnterNextChild() {
    CLevel& level = m_levels.back();
    const CObjectPtr source = std::exchange(level.nextChild, level.nextChild["Next"]);
    // An item that something else has led to earlier was not copied as an item.
    const CMappedObject mapped = MapToOutput(m_converter, source);
    COpenObject child(m_converter, mapped.isNew ? mapped.object : MapToOutput(m_converter, {}).object);
    const CObjectPtr target = child.Get();

    child.Set("Parent", level.target);
    child.Set("Prev", level.lastChild.Get());
    if (!level.lastChild.Get()) level.target.AddEntry("First", target);
    level.lastChild.Set("Next", target);
    level.lastChild.Close();
    level.lastChild = std::move(child);
    Enter(source, target, TOutlineNode::Item);
  }

  void Leave() {
    CLevel level = std::move(m_levels.back());
    m_levels.pop_back();
    // A negative count shows an item closed. The outline dictionary, the last level to end, counts the items that are
    // visible, which is never negative (ISO 32000-1, table 152).
    const bool isClosed = !m_levels.empty() && level.source["Count"].GetIntegerValue() < 0;
    if (level.lastChild.Get()) {
      level.target.AddEntry("Last", level.lastChild.Get());
      level.target.AddEntry("Count", MakeInteger(isClosed ? -level.visibleCount : level.visibleCount));
      level.lastChild.Close();
    }
    if (!m_levels.empty()) m_levels.back().visibleCount += 1 + (isClosed ? 0 : level.visibleCount);
  }

  CConverter& m_converter;
  std::vector<CLevel> m_levels;
  ZEB::CVisitedSet<int> m_visited;
};

}  // namespace

void CopyOutlineItem(CConverter& converter, const CObjectPtr& source, const CObjectPtr& target) {
  if (!target.IsDictionary()) target.SetValueObject(MakeDictionary());
  COutlineCopier(converter).Copy(source, target);
}

}  // namespace PDF
