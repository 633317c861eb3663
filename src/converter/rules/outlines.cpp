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

void CopyItemEntries(CConverter& converter, const CObjectPtr& source, const CObjectPtr& target) {
  for (const auto& [key, value] : source.Entries()) {
    if (std::ranges::count(kLinkKeys, key)) continue;
    CConvertedAction entry{key};
    if (key == "A" || (key == "Dest" && value.IsDictionary())) {
      entry = ConvertAction(converter, value);
    } else if (key == "Dest") {
      entry.value = converter.TraverseUnderKey(value, RoleDestination);
    } else if (key == "AF" && CEmbeddedFileConverter::ListsFileSpecifications(value)) {
      if (converter.IsPDFA3()) {
        entry.value = converter.TraverseUnderKey(value, RoleFileSpec);
      } else {
        converter.GetEmbeddedFiles().ReportLostFiles(value);
      }
    } else if (key == "SE") {
      if (converter.HasObjectMark(value, TObjectMark::StructElement)) entry.value = FindInOutput(converter, value);
    } else {
      entry.value = converter.TraverseUnderKey(value, key == "Title" ? RoleTitle : RoleNone);
    }
    if (entry.value) target.AddEntry(converter.MakeValidName(entry.key), entry.value);
  }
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
    Enter(source, target);
    while (!m_levels.empty()) {
      if (HasNextChild(m_levels.back())) {
        EnterNextChild();
      } else {
        Leave();
      }
    }
  }

 private:
  void Enter(const CObjectPtr& source, const CObjectPtr& target) {
    CopyItemEntries(m_converter, source, target);
    m_levels.push_back({source, target});
  }

  bool HasNextChild(const CLevel& level) {
    if (!level.nextChild.IsDictionary()) return false;
    if (!level.nextChild.IsIndirect() || m_visited.Visit(level.nextChild.GetObjNumber())) return true;
    ZEB::TraceError(kConverterComponent, "Loop detected in tree for obj %d", level.nextChild.GetObjNumber());
    return false;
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
    Enter(source, target);
  }

  void Leave() {
    CLevel level = std::move(m_levels.back());
    m_levels.pop_back();
    const bool isClosed = level.source["Count"].GetIntegerValue() < 0;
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
