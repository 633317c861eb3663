// SPDX-License-Identifier: Apache-2.0
#include "converter/objects/form_fields.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/walk_guards.h"
#include "converter/converter.h"
#include "converter/objects/roles.h"
#include "converter/trace.h"
#include "pdf/objects/inherited_value.h"

namespace PDF {
namespace {

// ISO 32000-1, tables 220, 222, 227 and 229, and what readers look up through the Parents of a choice field: the
// alignment, the maximum length and the options too, without which a field that stands alone would read otherwise.
constexpr std::string_view kInheritedKeys[] = {"FT", "Ff", "V", "DV", "DA", "Q", "MaxLen", "Opt"};

struct CEntryKind {
  std::string_view key;
  bool (CObjectPtr::*holds)() const;
};

// The title of an annotation and the names of a field are text strings, the type of a field is a name and its kids an
// array. The entries of a field come first: the type and the kids, which an annotation that is no field lacks.
constexpr size_t kFieldOnlyEntries = 2;
constexpr CEntryKind kEntryKinds[] = {{"FT", &CObjectPtr::IsName},
                                      {"Kids", &CObjectPtr::IsArray},
                                      {"T", &CObjectPtr::IsString},
                                      {"TU", &CObjectPtr::IsString},
                                      {"TM", &CObjectPtr::IsString}};
constexpr std::span<const CEntryKind> kFieldEntryKinds = kEntryKinds;
constexpr std::span<const CEntryKind> kAnnotationEntryKinds = kFieldEntryKinds.subspan(kFieldOnlyEntries);

std::unordered_set<CObjectPtr> CollectElements(const CObjectPtr& array) {
  std::unordered_set<CObjectPtr> elements;
  for (const CObjectPtr& element : array.Elements()) elements.insert(element);
  return elements;
}

void Release(const CObjectPtr& widget) {
  if (widget.IsLocked()) widget.Unlock();
  widget.Flush();
}

// The value that the field or the nearest of its parents holds for the key, passing over one of another kind.
CObjectPtr FindInheritedValueOfItsKind(CObjectPtr field, std::string_view key) {
  for (ZEB::CVisitedSet<CObjectPtr> visited; field.IsDictionary() && visited.Visit(field); field = field["Parent"]) {
    const CObjectPtr value = field[key];
    if (value && !IsEntryOfOtherKind(TEntryHolder::Field, key, value)) return value;
  }
  return {};
}

// The partial names from the root down. They are joined with "_", since a partial name may hold no period.
std::u16string BuildFieldName(CObjectPtr field) {
  std::u16string name;
  for (ZEB::CVisitedSet<CObjectPtr> visited; field.IsDictionary() && visited.Visit(field); field = field["Parent"]) {
    const std::u16string part = field["T"].GetText();
    if (!part.empty()) name = name.empty() ? part : part + u'_' + name;
  }
  return name;
}

// The kids that each field lists, collected once.
class CKidLists {
 public:
  bool Lists(const CObjectPtr& parent, const CObjectPtr& kid) {
    const auto [kids, isNew] = m_kidsOf.try_emplace(parent);
    if (isNew) kids->second = CollectElements(parent["Kids"]);
    return kids->second.contains(kid);
  }

 private:
  std::unordered_map<CObjectPtr, std::unordered_set<CObjectPtr>> m_kidsOf;
};

enum class TChainEnd { Root, UnlistedKid, Loop };

// The ancestors of a field from its parent up, as far as each one lists the one before among its kids, and why the
// chain ends there.
struct CAncestors {
  std::vector<CObjectPtr> fields;
  TChainEnd end = TChainEnd::Root;
};

CAncestors FindAncestors(CObjectPtr field, CKidLists& kidLists) {
  CAncestors ancestors;
  ZEB::CVisitedSet<CObjectPtr> visited;
  visited.Visit(field);
  for (CObjectPtr parent = field["Parent"]; parent.IsDictionary(); field = parent, parent = field["Parent"]) {
    if (!kidLists.Lists(parent, field)) {
      ancestors.end = TChainEnd::UnlistedKid;
      break;
    }
    if (!visited.Visit(parent)) {
      ancestors.end = TChainEnd::Loop;
      break;
    }
    ancestors.fields.push_back(parent);
  }
  return ancestors;
}

class CFieldHierarchyRepair {
 public:
  explicit CFieldHierarchyRepair(CConverter& converter) : m_converter(converter) {}

  // The field of the output that has to be listed for the widget to be reached.
  CObjectPtr FindTopField(const CObjectPtr& widget, const CObjectPtr& copy) {
    const CObjectPtr root = FindFieldRoot(widget);
    if (!root) {
      ZEB::TraceError(kConverterComponent, "Invalid AcroForm form field hierarchy.");
      TakeOverFromAncestors(m_converter, widget, copy);
      // A root of the form has no Parent (ISO 32000-1, table 220). A widget's was left out with the entries of its
      // annotation; a field keeps a Parent that lists it, though the chain above leads to no root.
      copy.DeleteEntry("Parent");
      return copy;
    }
    ZEB::TraceError(kConverterComponent, "Form field missing in AcroForm form field hierarchy.");
    return root == widget ? copy : m_converter.TraverseUnderKey(root, RoleField);
  }

 private:
  // Empty if the chain of parents loops, or one of them does not list its kid. Where the form's walk from its Fields
  // cut the loop, the field whose Parent lies below it is a root of the output's form, which leaves that Parent out.
  CObjectPtr FindFieldRoot(const CObjectPtr& field) {
    const CAncestors ancestors = FindAncestors(field, m_kidLists);
    if (ancestors.end == TChainEnd::Root) return ancestors.fields.empty() ? field : ancestors.fields.back();
    if (ancestors.end == TChainEnd::Loop) {
      for (const CObjectPtr& ancestor : ancestors.fields) {
        if (IsParentBelow(m_converter, ancestor, ancestor)) return ancestor;
      }
    }
    return {};
  }

  CConverter& m_converter;
  CKidLists m_kidLists;
};

CObjectPtr GetOrCreateAcroForm(CDocument& output) {
  if (!output.GetAcroForm().IsDictionary()) {
    output.GetCatalog().AddEntry("AcroForm", output.GetFile()->CreateIndirectObject(MakeDictionary()));
  }
  const CObjectPtr form = output.GetAcroForm();
  if (!form["Fields"].IsArray()) form.AddEntry("Fields", MakeArray());
  return form;
}

// ISO 32000-1, 12.7.2: the form lists its root fields. A field that a producer lists beside an ancestor is reached
// through the topmost listed one, as long as each one on the way lists the one below among its kids. Where the chain
// of parents loops, no ancestor is the topmost, and the field stays listed.
bool IsReachedThroughListedAncestor(const CObjectPtr& field, const std::unordered_set<CObjectPtr>& listed,
                                    CKidLists& kidLists) {
  const CAncestors ancestors = FindAncestors(field, kidLists);
  return ancestors.end != TChainEnd::Loop &&
         std::ranges::any_of(ancestors.fields, [&](const CObjectPtr& ancestor) { return listed.contains(ancestor); });
}

// ISO 32000-1, 12.7.3.1: a field or widget has one parent. One that this field lists beside another field, whose Parent
// names that other field and is listed by it, is the other's: the copies of those kids, each with its source.
std::unordered_map<CObjectPtr, CObjectPtr> FindKidsOfOtherFields(CConverter& converter, const CObjectPtr& source) {
  std::unordered_map<CObjectPtr, CObjectPtr> copies;
  CKidLists kidLists;
  for (const CObjectPtr& kid : source["Kids"].Elements()) {
    const CObjectPtr parent = kid["Parent"];
    if (!parent.IsDictionary() || parent == source || !kidLists.Lists(parent, kid)) continue;
    if (converter.GetCopyProgress().fieldLoops.IsWayBack(converter, parent, kid)) continue;
    if (const CObjectPtr copy = converter.GetOutputFile().FindMappedObject(kid.GetFile(), kid.GetObjNumber())) {
      copies.emplace(copy, kid);
    }
  }
  return copies;
}

// The copies of the kids that lead back up the form; each is reported once, where its Kids entry is left out.
std::unordered_set<CObjectPtr> FindWaysBack(CConverter& converter, const CObjectPtr& source) {
  std::unordered_set<CObjectPtr> copies;
  for (const CObjectPtr& kid : source["Kids"].Elements()) {
    if (!converter.GetCopyProgress().fieldLoops.IsWayBack(converter, source, kid)) continue;
    ReportKidsLoop(converter);
    if (const CObjectPtr copy = converter.GetOutputFile().FindMappedObject(kid.GetFile(), kid.GetObjNumber())) {
      copies.insert(copy);
    }
  }
  return copies;
}

bool SharesKidsObject(const CObjectPtr& field, const CObjectPtr& other) {
  const CObjectPtr kids = field["Kids"];
  return kids.IsIndirect() && other["Kids"].IsIndirect() && other["Kids"].GetObjNumber() == kids.GetObjNumber();
}

// The copies of the kids that their Parent does not list and that another field lists first. Where that field lists
// them in the same array object, the fields share them as TakeOwnKids says.
std::unordered_set<CObjectPtr> FindKidsListedFirstElsewhere(CConverter& converter, const CObjectPtr& source) {
  std::unordered_set<CObjectPtr> copies;
  CFieldLoops& loops = converter.GetCopyProgress().fieldLoops;
  for (const CObjectPtr& kid : source["Kids"].Elements()) {
    if (kid["Parent"] == source || loops.IsKidOfItsParent(kid)) continue;
    const CObjectPtr lister = loops.FindLister(converter, kid);
    if (!lister || lister == source || SharesKidsObject(source, lister)) continue;
    if (const CObjectPtr copy = converter.GetOutputFile().FindMappedObject(kid.GetFile(), kid.GetObjNumber())) {
      copies.insert(copy);
    }
  }
  return copies;
}

bool IsListedByForm(const CConverter& converter, const CObjectPtr& object) {
  return std::ranges::count(converter.GetInput().GetAcroForm()["Fields"].Elements(), object) > 0;
}

// Whether the field is one of the form's roots or a kid below one, each field on the way listing the one below.
bool IsInForm(const CConverter& converter, const CObjectPtr& field) {
  CKidLists kidLists;
  const CAncestors ancestors = FindAncestors(field, kidLists);
  return ancestors.end != TChainEnd::Loop &&
         (IsListedByForm(converter, field) || std::ranges::any_of(ancestors.fields, [&](const CObjectPtr& ancestor) {
            return IsListedByForm(converter, ancestor);
          }));
}

}  // namespace

void CFieldLoops::WalkForm(const CConverter& converter) {
  if (m_hasWalkedForm) return;
  m_hasWalkedForm = true;
  for (const CObjectPtr& root : converter.GetInput().GetAcroForm()["Fields"].Elements()) m_loops.Walk(root);
}

bool CFieldLoops::IsWayBack(const CConverter& converter, const CObjectPtr& field, const CObjectPtr& kid) {
  WalkForm(converter);
  m_loops.Walk(field);
  return m_loops.IsWayBack(field, kid);
}

CObjectPtr CFieldLoops::FindLister(const CConverter& converter, const CObjectPtr& node) {
  WalkForm(converter);
  return m_loops.FindLister(node);
}

// Each field's Kids are read once, where a field of many kids would be read again for each of them.
bool CFieldLoops::IsKidOfItsParent(const CObjectPtr& node) {
  const CObjectPtr parent = node["Parent"];
  if (!parent.IsIndirect() || !node.IsIndirect()) return IsListedByParent(node, node);
  const auto [kids, isNew] = m_kidNumbers.try_emplace(parent.GetObjNumber());
  if (isNew) {
    for (const CObjectPtr& kid : parent["Kids"].Elements()) {
      if (kid.IsIndirect()) kids->second.insert(kid.GetObjNumber());
    }
  }
  return kids->second.contains(node.GetObjNumber());
}

CObjectPtr ListRootFields(const CObjectPtr& fields) {
  CKidLists kidLists;
  std::vector<CObjectPtr> roots;
  std::unordered_set<CObjectPtr> listed;
  bool changed = false;
  for (const CObjectPtr& field : fields.Elements()) {
    const CAncestors ancestors = FindAncestors(field, kidLists);
    const CObjectPtr root =
        ancestors.end == TChainEnd::Loop || ancestors.fields.empty() ? field : ancestors.fields.back();
    changed = changed || root != field;
    if (listed.insert(root).second) roots.push_back(root);
  }
  if (!changed) return fields;
  CObjectPtr array = MakeArray();
  for (const CObjectPtr& root : roots) array.Add(root);
  return array;
}

bool IsEntryOfOtherKind(TEntryHolder holder, std::string_view key, const CObjectPtr& value) {
  const std::span<const CEntryKind> kinds = holder == TEntryHolder::Field ? kFieldEntryKinds : kAnnotationEntryKinds;
  const auto kind = std::ranges::find(kinds, key, &CEntryKind::key);
  return kind != kinds.end() && !(value.*kind->holds)();
}

CObjectPtr GetFieldTypeInOutput(CConverter& converter, const CObjectPtr& object) {
  CFieldLoops& loops = converter.GetCopyProgress().fieldLoops;
  bool standsAlone = false;
  ZEB::CVisitedSet<CObjectPtr> visited;
  for (CObjectPtr field = object; field.IsDictionary() && visited.Visit(field);) {
    if (field["FT"].IsName()) return field["FT"];
    if (!standsAlone && !loops.IsKidOfItsParent(field)) {
      if (const CObjectPtr lister = loops.FindLister(converter, field)) {
        field = lister;
        continue;
      }
      standsAlone = true;
    }
    field = field["Parent"];
  }
  return {};
}

// The output leaves out a value of another kind, so that the field takes the one above, where it keeps its parents.
// Each value is copied as the field's own is, so that a value too long for a string is cut to the limit.
void TakeOverFromAncestors(CConverter& converter, const CObjectPtr& field, const CObjectPtr& copy) {
  for (const std::string_view key : kInheritedKeys) {
    if (copy.Has(key)) continue;
    const CObjectPtr value =
        converter.TraverseUnderKey(FindInheritedValueOfItsKind(field, key), GetChildRole(RoleField, key));
    if (value) copy.AddEntry(key, value);
  }
  if (const std::u16string name = BuildFieldName(field); !name.empty()) copy.AddEntry("T", MakeTextString(name));
}

bool IsListedByParent(const CObjectPtr& field, const CObjectPtr& object) {
  return std::ranges::count(field["Parent"]["Kids"].Elements(), object) > 0;
}

bool HasLoopingParents(const CObjectPtr& object) {
  ZEB::CVisitedSet<CObjectPtr> visited;
  visited.Visit(object);
  for (CObjectPtr parent = object["Parent"]; parent.IsDictionary(); parent = parent["Parent"]) {
    if (!visited.Visit(parent)) return true;
  }
  return false;
}

bool IsParentBelow(CConverter& converter, const CObjectPtr& field, const CObjectPtr& object) {
  const CObjectPtr parent = field["Parent"];
  return parent.IsDictionary() && converter.GetCopyProgress().fieldLoops.IsWayBack(converter, parent, object);
}

bool IsRootOfForm(const CConverter& converter, const CObjectPtr& object) {
  if (!IsListedByForm(converter, object)) return false;
  ZEB::CVisitedSet<CObjectPtr> visited;
  std::vector<CObjectPtr> pending;
  for (const CObjectPtr& field : converter.GetInput().GetAcroForm()["Fields"].Elements()) pending.push_back(field);
  while (!pending.empty()) {
    const CObjectPtr field = pending.back();
    pending.pop_back();
    if (!field.IsDictionary() || !visited.Visit(field)) continue;
    for (const CObjectPtr& kid : field["Kids"].Elements()) {
      if (kid == object) return false;
      pending.push_back(kid);
    }
  }
  return true;
}

void HoldWidgetForItsField(CConverter& converter, const CObjectPtr& source, const CObjectPtr& target) {
  if (!target["Subtype"].EqualsName("Widget") || GetInheritedFieldValue(source, "FT").EqualsName("Sig")) return;
  target.Load();
  converter.GetCopyProgress().pendingWidgets.push_back(source);
}

// Kids that stand in an array object which the field of such a kid holds as its Kids too: removed from that object, the
// kid would be lost to its own field as well. The field then lists its kids in an array of its own, and the object
// stays the other field's, unless that one has taken a list of its own already, which would leave the object to none.
// A kid that names neither as its Parent stays in the object only, so that one field adopts it, not each of them.
CObjectPtr TakeOwnKids(CConverter& converter, const CObjectPtr& source, const CObjectPtr& field) {
  const CObjectPtr kids = field["Kids"];
  const CObjectPtr sourceKids = source["Kids"];
  if (!sourceKids.IsIndirect()) return kids;
  std::unordered_set<int>& fieldsWithOwnKids = converter.GetCopyProgress().fieldsWithOwnKids;
  // Kids that the copy has not reached yet count too.
  const bool isShared = std::ranges::any_of(sourceKids.Elements(), [&](const CObjectPtr& kid) {
    const CObjectPtr otherField = kid["Parent"];
    const CObjectPtr otherKids = otherField["Kids"];
    return otherField.IsDictionary() && otherField != source && otherKids.IsIndirect() &&
           otherKids.GetObjNumber() == sourceKids.GetObjNumber() &&
           !fieldsWithOwnKids.contains(otherField.GetObjNumber()) &&
           !converter.GetCopyProgress().fieldLoops.IsWayBack(converter, otherField, kid);
  });
  // A field copied from within the copy of that object finds none of its kids there yet, and would adopt none of them
  // or hand them on. It takes them from the source, and copies here those that the copy has not reached.
  const bool isBeingCopied = !kids.IsArray() && sourceKids.IsArray();
  if (!isShared && !isBeingCopied) return kids;
  const CObjectPtr own = MakeArray();
  for (const CObjectPtr& kid : sourceKids.Elements()) {
    if (kid["Parent"] != source) continue;
    const CObjectPtr copy = converter.GetOutputFile().FindMappedObject(kid.GetFile(), kid.GetObjNumber());
    if (const CObjectPtr ownCopy = copy ? copy : converter.CopyIndirect(kid)) own.Add(ownCopy);
  }
  field.AddEntry("Kids", own);
  if (source.IsIndirect()) fieldsWithOwnKids.insert(source.GetObjNumber());
  return own;
}

void AdoptKids(CConverter& converter, const CObjectPtr& source, const CObjectPtr& field) {
  const std::unordered_map<CObjectPtr, CObjectPtr> others = FindKidsOfOtherFields(converter, source);
  const std::unordered_set<CObjectPtr> waysBack = FindWaysBack(converter, source);
  const std::unordered_set<CObjectPtr> listedElsewhere = FindKidsListedFirstElsewhere(converter, source);
  const CObjectPtr kids = TakeOwnKids(converter, source, field);
  for (int index = kids.GetSize() - 1; index >= 0; --index) {
    const CObjectPtr kid = kids[index];
    if (listedElsewhere.contains(kid)) {
      kids.Delete(index);
      continue;
    }
    if (waysBack.contains(kid)) {
      kids.Delete(index);
      continue;
    }
    if (const auto other = others.find(kid); other != others.end()) {
      kids.Delete(index);
      // A field that the form does not reach is entered there at the end, with its root, as a widget is.
      if (!kid.IsLocked() && !IsInForm(converter, other->second["Parent"])) {
        kid.Load();
        converter.GetCopyProgress().pendingWidgets.push_back(other->second);
      }
      continue;
    }
    if (kid == field) continue;
    // One that is still being copied has no value yet, and a lock that is not ours to release: it takes the field as
    // its Parent once it is complete.
    if (!kid.IsDictionary()) {
      if (kid.IsIndirect())
        converter.GetCopyProgress().adoptingFields.emplace(kid.GetObjNumber(), field.GetObjNumber());
      continue;
    }
    if (kid["Parent"] != field) kid.AddEntry("Parent", field);
    Release(kid);
  }
  if (!waysBack.empty() && kids.GetSize() == 0 && field["Subtype"].EqualsName("Widget")) field.DeleteEntry("Kids");
}

void SetParentOfAdoptedKid(CConverter& converter, const CObjectPtr& copy) {
  std::unordered_map<int, int>& adopting = converter.GetCopyProgress().adoptingFields;
  const auto field = adopting.find(copy.GetObjNumber());
  if (field == adopting.end()) return;
  copy.AddEntry("Parent", converter.GetOutputFile().GetObject(field->second));
  adopting.erase(field);
}

void RepairFieldHierarchy(CConverter& converter) {
  std::vector<CObjectPtr>& widgets = converter.GetCopyProgress().pendingWidgets;
  if (widgets.empty()) return;
  const CObjectLockGuard formLock(GetOrCreateAcroForm(converter.GetOutput()), CObjectLockGuard::Then::Flush);
  const CObjectPtr form = converter.GetOutput().GetAcroForm();
  const CObjectPtr fields = form["Fields"];
  std::unordered_set<CObjectPtr> listed = CollectElements(fields);

  CFieldHierarchyRepair repair(converter);
  // Copying a field may add to the list.
  for (size_t i = 0; i < widgets.size(); ++i) {
    const CObjectPtr widget = widgets[i];
    const CObjectPtr copy = converter.GetOutputFile().FindMappedObject(widget.GetFile(), widget.GetObjNumber());
    if (!copy.IsLocked()) continue;
    const CObjectPtr field = repair.FindTopField(widget, copy);
    Release(copy);
    if (!field || !listed.insert(field).second) continue;
    if (!fields.IsIndirect()) form.SetDirty();
    fields.Add(field);
  }
  widgets.clear();
  CKidLists kidLists;
  for (int index = fields.GetSize() - 1; index >= 0; --index) {
    if (!IsReachedThroughListedAncestor(fields[index], listed, kidLists)) continue;
    if (!fields.IsIndirect()) form.SetDirty();
    fields.Delete(index);
  }
  fields.Flush();
}

}  // namespace PDF
