// SPDX-License-Identifier: Apache-2.0
// ISO 19005-1, 6.8, and ISO 19005-2, 6.7: logical structure.

#include <algorithm>

#include "base/walk_guards.h"
#include "converter/converter.h"
#include "converter/rules/role_rules.h"
#include "converter/rules/struct_tree_copier.h"
#include "validator/structure_types.h"

namespace PDF {
namespace {

struct CTypeMapping {
  std::string_view used;
  std::string_view standard;
};

// Types that common programs write without mapping them, misspellings included.
constexpr CTypeMapping kKnownTypes[] = {
    {"Footnote", "Note"},  {"InlineShape", "Figure"}, {"PDFDocument", "Document"}, {"Rectangle", "Figure"},
    {"Artifact", "Div"},   {"Slide", "Sect"},         {"Textbox", "Div"},          {"Workbook", "Part"},
    {"Worksheet", "Part"}, {"Divison", "Div"},        {"Lbody", "LBody"},          {"Article", "Art"},
    {"Image", "Figure"},   {"Label", "Caption"},      {"Section", "Sect"},
};

std::string_view MapStructureType(std::string_view type) {
  const CStandardStructureType* later = FindStandardStructureType(type);
  if (later && !later->replacement.empty()) return later->replacement;
  const auto* known = std::ranges::find(kKnownTypes, type, &CTypeMapping::used);
  return known == std::end(kKnownTypes) ? "Span" : known->standard;
}

// The type whose mapping has to be set so that `type` comes to a standard one: the end of its chain of mappings, or
// itself if that runs in a circle. Nothing if all is well.
std::optional<std::string> FindUnmappedType(const CObjectPtr& roleMap, const std::string& type,
                                            const CCompliance& target) {
  ZEB::CVisitedSet<std::string> met;
  std::string current = type;
  for (; roleMap[current].IsName(); current = roleMap[current].GetName()) {
    if (!met.Visit(current)) return type;
  }
  const CStandardStructureType* standard = FindStandardStructureType(current);
  if (standard && (standard->replacement.empty() || target.part >= 2)) return std::nullopt;
  return current;
}

void CompleteRoleMap(CDictionaryCopy& copy) {
  CConverter& converter = copy.converter;
  // A direct copy: the map in the output may have been written already.
  const CObjectPtr roleMap = MakeDictionary();
  for (const auto& [type, mapping] : copy.target["RoleMap"].Entries()) roleMap.AddEntry(type, mapping);
  for (const auto& [type, kind] : converter.GetAnalysis().structureTypes) {
    if (kind != TStructureType::NotStandard) continue;
    // ISO 19005-2, 6.7.3.4: a standard type that the role map sends nowhere standard keeps its own meaning.
    if (const CStandardStructureType* standard = FindStandardStructureType(type);
        standard && standard->since <= converter.GetCompliance().code && roleMap.Has(type)) {
      roleMap.DeleteEntry(type);
      copy.target.AddEntry("RoleMap", roleMap);
      continue;
    }
    if (const auto unmapped = FindUnmappedType(roleMap, converter.MakeValidName(type), converter.GetCompliance())) {
      roleMap.AddEntry(*unmapped, MakeName(MapStructureType(*unmapped)));
      copy.target.AddEntry("RoleMap", roleMap);
    }
  }
}

void CopyKidsFirst(CDictionaryCopy& copy) {
  if (CObjectPtr kids = CCNVStructTreeCopier(copy.converter).CopyKids(copy.GetObjectOrSource()))
    copy.target.AddEntry("K", std::move(kids));
}

TEntryVerdict SkipKids(CDictionaryCopy&, std::string_view key, const CObjectPtr&) {
  return key == "K" ? TEntryVerdict::Skip : TEntryVerdict::Copy;
}

void CompleteRoot(CDictionaryCopy& copy) {
  copy.target.AddEntry("Type", MakeName("StructTreeRoot"));
  CompleteRoleMap(copy);
}

void CompleteElement(CDictionaryCopy& copy) {
  if (!copy.source.Has("Type") && copy.source.Has("S")) copy.target.AddEntry("Type", MakeName("StructElem"));
}

// ISO 32000-1, table 321: the entries of the mark information dictionary are flags. Readers take one of another kind
// for no flag at all, which the analysis would refuse in the output.
constexpr std::string_view kMarkInfoFlags[] = {"Marked", "UserProperties", "Suspects"};

TEntryVerdict MarkInfoKeyRule(CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value) {
  if (std::ranges::find(kMarkInfoFlags, key) != std::end(kMarkInfoFlags) && !value.IsBoolean() && !value.IsNull()) {
    return TEntryVerdict::Skip;
  }
  return copy.converter.GetCompliance().code == ePDFA1a && key != "Marked" ? TEntryVerdict::Skip : TEntryVerdict::Copy;
}

}  // namespace

const CDictionaryRules kStructTreeRootRules = {.preStep = CopyKidsFirst, .keyRule = SkipKids, .postStep = CompleteRoot};
const CDictionaryRules kStructElemRules = {.preStep = CopyKidsFirst, .keyRule = SkipKids, .postStep = CompleteElement};
const CDictionaryRules kMarkInfoRules = {.keyRule = MarkInfoKeyRule};

bool KeepsStructParent(const CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value) {
  const CConverter& converter = copy.converter;
  if (converter.GetAnalysis().structureRemoved || !value.IsInteger()) return false;
  if (converter.HasObjectMark(copy.GetObjectOrSource(), TObjectMark::StructParentsUnused)) return false;
  const CObjectPtr parents = converter.GetInput().GetStructParentTree(value.GetIntegerValue());
  return parents.IsDictionary() || (key == "StructParents" && parents.IsArray());
}

}  // namespace PDF
