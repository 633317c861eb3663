// SPDX-License-Identifier: Apache-2.0
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/scoped_value.h"
#include "pdf/document/document.h"
#include "validator/language_identifier.h"
#include "validator/object_reading.h"
#include "validator/structure_types.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;

// ParentTree is not in this table: OnStructTreeRoot reads it and checks it as a number tree.
constexpr CKeyRule kRootKeys[] = {
    {"Type", Name | Required, Is("StructTreeRoot")},
    {"K", Dictionary | Array},
    {"ParentTreeNextKey", Integer},
    {"RoleMap", Dictionary},
    {"ClassMap", Dictionary},
};

// The parent link P is left out, because EnterStructElement has to compare it with the element
// that was actually the way here.
constexpr CKeyRule kElementKeys[] = {
    {"Type", Name, Is("StructElem")}, {"S", Name | Required},        {"ID", String},
    {"Ref", Array, Since(ePDF20)},    {"Pg", Dictionary | Indirect},
};

constexpr CKeyRule kMarkedContentReferenceKeys[] = {
    {"Type", Name | Required, Is("MCR")}, {"Pg", Dictionary | Indirect}, {"Stm", Stream | Indirect},
    {"StmOwn", Dictionary | Indirect},    {"MCID", Integer | Required},
};

constexpr CKeyRule kObjectReferenceKeys[] = {
    {"Type", Name | Required, Is("OBJR")},
    {"Pg", Dictionary | Indirect},
    {"Obj", Dictionary | Stream | Required | Indirect},
};

constexpr size_t kMaxShownTypeLength = 128;

// A value of another type, such as an integer, is shown as "missing" too.
std::string_view GetNameOrMissing(const CObjectPtr& value) { return value.IsName() ? value.GetName() : "missing"; }

std::string DescribeParentTreeKey(int key) { return ZEB::FormatA("%d in ParentTree", key); }

// A type that came with a later PDF version than the one of the compliance does not count as
// standard, nor does an unknown name.
bool IsStandardIn(const CCompliance& compliance, std::string_view name) {
  const CStandardStructureType* type = FindStandardStructureType(name);
  return type && type->since <= compliance.code;
}

}  // namespace

bool CValidator::OnStructTreeRoot(const CObjectPtr& root) {
  if (!IsPresent(root)) return true;
  const CObjectNumberGuard guard(m_objectNumber, root);
  const CStaticContextDescription context(m_contexts, "structure tree root");
  // Holds for everything called from here, the walk and the parent tree included, and is restored
  // on return.
  const ZEB::CScopedValue countLimits(m_countContainerLimits, true);
  CheckStructureKeys(kRootKeys, root);

  const CObjectPtr children = root["K"];
  // An empty K array counts as no structure, just as a missing K does.
  m_checkStructure = children.IsDictionary() || (children.IsArray() && children.GetSize() > 0);
  if (m_checkStructure) {
    // The walk marks the elements it reaches. CheckIsStructElement and GetParentTreeEntry test
    // that mark, so their answers are only meaningful for elements that the walk has already
    // passed.
    for (const CObjectPtr& child : GetOneOrMany(children)) CheckStructElement(child, root);
  }
  const CObjectPtr parentTree = root["ParentTree"];
  LoadTreeNode(parentTree, "Nums");
  if (IsPresent(parentTree)) CheckNumberTree(parentTree, parentTree);
  return true;
}

// The kids of an element are checked in its context.
void CValidator::CheckStructElement(const CObjectPtr& element, const CObjectPtr& expectedParent) {
  CTreeLevels levels;
  EnterStructElement(element, expectedParent, levels);
  while (!levels.IsEmpty()) {
    // A copy: entering an element adds a level.
    const CObjectPtr parent = levels.GetNode();
    const CStaticContextDescription context(m_contexts, "structure element");
    // Set anew in each turn, since the innermost element may have changed: findings on a content
    // item must name the element that holds it.
    const CObjectNumberGuard guard(m_objectNumber, parent);
    if (const std::optional<CObjectPtr> kid = levels.TakeNextKid()) {
      if (IsStructElementKid(*kid)) {
        // If this adds a level, the next turn works on the kid, and the remaining kids of the
        // parent wait until the kid is left.
        EnterStructElement(*kid, parent, levels);
      } else {
        CheckStructContentItem(*kid, parent);
      }
      continue;
    }
    CheckAssociatedFiles(parent["AF"]);
    levels.Leave();
  }
}

// Checks the element itself, and puts it on the levels when its kids are to be checked.
void CValidator::EnterStructElement(const CObjectPtr& element, const CObjectPtr& expectedParent, CTreeLevels& levels) {
  // An element that is its own ancestor would otherwise be entered without end. One that is
  // reached again by another way is not on the path and goes on to the parent check below.
  if (!IsPresent(element) || levels.IsOnPath(element)) return;
  const CStaticContextDescription context(m_contexts, "structure element");
  const CObjectNumberGuard guard(m_objectNumber, element);
  CheckStructureKeys(kElementKeys, element);
  CheckNameEncoding(element["S"]);

  // The expected parent is the node whose K led here, for a top element the structure tree root. A
  // P that points elsewhere and a missing P get different findings.
  if (const CObjectPtr parent = element["P"]; parent != expectedParent) {
    if (IsPresent(parent)) {
      CheckLink(element, "P", expectedParent, TIssue::Structure);
    } else {
      Report(PDF_E_KEYREQ, TIssue::Structure, {{"key", "P"}});
    }
    // A wrong link can be mended, but not if the element has two parents.
    if (TestObjectFlags(element.GetObjNumber(), TObjectMark::StructElement)) {
      m_results.documentFlags.Set(TDocumentFlag::StructureProblem);
    }
  }
  MarkObject(element.GetObjNumber(), TObjectMark::StructElement);
  NoteContentClaims(element);
  CheckStructPage(element["Pg"]);
  if (m_compliance.level == ConformanceLevel::A) CheckStructElementType(element);
  CheckLanguage(element);

  const CObjectPtr children = element["K"];
  // Only elements put on the levels here have their kids visited by CheckStructElement.
  if (m_memory.structElements.Descend(element, children)) levels.Enter(element, GetOneOrMany(children));
}

// Only the conversion asks which element claims the marked content of a stream without StructParents.
void CValidator::NoteContentClaims(const CObjectPtr& element) {
  if (m_switches.converterMode) m_memory.structureIndex.NoteClaims(element);
}

void CValidator::CheckStructElementType(const CObjectPtr& element) {
  // Type is optional, so only one that is present can be wrong.
  if (const CObjectPtr type = element["Type"];
      m_compliance.part == 1 && IsPresent(type) && !type.EqualsName("StructElem")) {
    Report(PDF_W_VALREQ, TIssue::Structure, {{"key", "Type"}, {"v1", GetNameOrMissing(type)}, {"v2", "StructElem"}});
  }
  // The role map has its say here: a custom name passes if its mappings lead to a standard type.
  // The name comes from the file and may be very long, so that the finding shows 128 characters at
  // most.
  if (const CObjectPtr type = element["S"]; !type.IsName() || !IsStandardStructureType(type.GetName())) {
    Report(PDF_W_VALREQ, TIssue::Structure,
           {{"key", "S"}, {"v1", GetNameOrMissing(type).substr(0, kMaxShownTypeLength)}, {"v2", "a standard type"}});
  }
}

// A dictionary without a Type name counts as an element, because Type is optional there. One with
// any other name, be it MCR, OBJR or an unknown one, goes to CheckStructContentItem, which reports
// the unknown.
bool CValidator::IsStructElementKid(const CObjectPtr& kid) {
  if (!kid.IsDictionary()) return false;
  const CObjectPtr type = kid["Type"];
  return !type.IsName() || type.EqualsName("StructElem");
}

// A kid that is no element: a marked-content sequence or an object that the element holds.
void CValidator::CheckStructContentItem(const CObjectPtr& child, const CObjectPtr& element) {
  // An MCID is checked where the content uses it.
  if (child.IsInteger()) return;
  if (!child.IsDictionary()) {
    return Report(PDF_E_VALTYPE, TIssue::Structure, {{"key", "K"}, {"type", "dictionary of integer"}});
  }

  const CObjectPtr type = child["Type"];
  if (!type.EqualsAnyName({"MCR", "OBJR"})) {
    return Report(PDF_E_VALREQ, TIssue::Structure,
                  {{"key", "Type"}, {"v1", type.GetName()}, {"v2", "StructElem, MCR or OBJR"}});
  }
  // The two tables are arrays of 5 and 3 rules and so of different types; the conversion gives
  // both branches a common one.
  CheckStructureKeys(type.EqualsName("MCR") ? TKeyTable(kMarkedContentReferenceKeys) : kObjectReferenceKeys, child);
  // The page may come from the kid or from the element directly above it; elements further up are
  // not asked.
  if (!IsPresent(child["Pg"]) && !IsPresent(element["Pg"])) ReportStructureProblem(PDF_E_KEYREQ, {{"key", "Pg"}});
  CheckStructPage(child["Pg"]);
}

// Unlike a plain Report, a broken key rule also marks the whole document as having a structure
// problem.
void CValidator::CheckStructureKeys(TKeyTable table, const CObjectPtr& dictionary) {
  if (!CheckKeys(table, dictionary, TIssue::Structure)) m_results.documentFlags.Set(TDocumentFlag::StructureProblem);
}

// A missing page passes here; whether one is needed is for the caller to decide.
void CValidator::CheckStructPage(const CObjectPtr& page) {
  if (IsPresent(page) && !IsPageOfDocument(page)) {
    ReportStructureProblem(PDF_E_VALTYPE, {{"key", "Pg"}, {"type", "page"}});
  }
}

// Relies on the marks of the structure walk, and does nothing outside the conversion or where the
// key is absent.
void CValidator::CheckIsStructElement(const CObjectPtr& dictionary, std::string_view key) {
  const CObjectPtr element = dictionary[key];
  if (!m_switches.converterMode || !element || TestObjectFlags(element.GetObjNumber(), TObjectMark::StructElement)) {
    return;
  }
  Report(SVAL_W_VALPROHIB, TIssue::Structure, {{"key", key}, {"val", "that is not a structure element"}});
}

// ISO 19005-1, 6.8.4 and ISO 19005-2, 6.7.4.
void CValidator::CheckLanguage(const CObjectPtr& dictionary) {
  if (m_compliance.level != ConformanceLevel::A) return;
  const CObjectPtr language = dictionary["Lang"];
  if (IsLanguageIdentifier(language, m_compliance)) return;
  Report(PDF_W_VALREQ, TIssue::Structure,
         {{"key", "Lang"}, {"v1", language.GetText()}, {"v2", "a language identifier"}});
}

void CValidator::ReportStructureProblem(uint32_t code, ZEB::TErrorProperties properties) {
  m_results.documentFlags.Set(TDocumentFlag::StructureProblem);
  Report(code, TIssue::Structure, properties);
}

bool CValidator::IsStandardStructureType(std::string_view name) {
  // The role map is resolved at the first question. Without one the table stays empty only until
  // the name asked for is added below, so that later calls find it filled.
  if (m_structureTypes.empty()) ResolveRoleMap();
  auto known = m_structureTypes.find(name);
  if (known == m_structureTypes.end()) {
    // Names that the role map maps are in the table already, so this one has no mapping and is
    // judged by itself.
    const bool isStandard = IsStandardIn(m_compliance, name);
    known = m_structureTypes.emplace(name, isStandard ? TStructureType::Standard : TStructureType::NotStandard).first;
  }
  return known->second == TStructureType::Standard;
}

void CValidator::ResolveRoleMap() {
  const CObjectPtr roleMap = GetDocument().GetCatalog()["StructTreeRoot"]["RoleMap"];
  // The standard type at which the chain of mappings of a name first arrives; empty where it arrives at none. The
  // names of a chain count as arriving at none until its end is known, which also settles a cycle.
  std::map<std::string, std::string, std::less<>> ends;
  // Follows the mappings from a name and stores the result for all names passed. With Foo to Bar
  // and Bar to P, the chain Foo, Bar, P ends at P, and all three get "P". With A to B and B to A,
  // the second A is found with an empty end, and both stay empty.
  const auto endOf = [&](std::string_view start) {
    // The pointers stay valid while names are added, because a std::map does not move its entries.
    std::vector<std::string*> chain;
    std::string end;
    for (std::string name(start);; name = roleMap[name].GetName()) {
      const auto [entry, isNew] = ends.emplace(name, std::string());
      if (!isNew) {
        end = entry->second;
        break;
      }
      chain.push_back(&entry->second);
      // The first standard type ends the chain even if it is mapped itself, so a mapped standard
      // type has itself as its end. The last loop recognises it by that.
      if (IsStandardIn(m_compliance, name)) end = name;
      if (!end.empty() || !roleMap[name].IsName()) break;
    }
    for (std::string* known : chain) *known = end;
    return end;
  };

  for (const auto& [key, unused] : roleMap.Entries()) endOf(key);
  for (const auto& [name, end] : ends) {
    m_structureTypes.emplace(name, end.empty() ? TStructureType::NotStandard : TStructureType::Standard);
  }
  // ISO 19005-2, 6.7.3.4: from part 2 on, a standard type that the role map maps means what its mapping means, so
  // that must come to another standard type.
  if (m_compliance.part < 2) return;
  for (const auto& [key, mapping] : roleMap.Entries()) {
    // Each key was resolved by the first loop, so the lookup finds it. Only keys that are standard
    // types themselves go on.
    if (!mapping.IsName() || ends.find(key)->second != key) continue;
    const std::string mapped = endOf(mapping.GetName());
    // H1 mapped to P stays standard. H1 mapped to an unmapped Foo has an empty end, and H1 mapped
    // to itself, or to a Foo that leads back to H1, comes to no other type: these lose their
    // standing.
    if (mapped.empty() || mapped == key) m_structureTypes.find(key)->second = TStructureType::NotStandard;
  }
}

// A missing entry is reported only in the conversion; callers get null in either case.
CObjectPtr CValidator::FindParentTreeEntry(int key) {
  const CObjectPtr entry = GetDocument().GetStructParentTree(key);
  if (IsPresent(entry)) return entry;
  if (m_switches.converterMode) Report(SVAL_W_INVSTRUCTPARENT, TIssue::Structure, {{"key", key}});
  return {};
}

// For marked content, where the entry should be an array of elements. A lone dictionary is wrapped
// in an array so that callers have one form to handle; anything else sets the problem flag and
// gives null.
CObjectPtr CValidator::GetParentTreeEntry(int key) {
  const CObjectPtr entry = FindParentTreeEntry(key);
  if (!entry || entry.IsArray()) return entry;
  if (m_switches.converterMode) {
    Report(SVAL_E_VALTYPE, TIssue::Structure, {{"key", DescribeParentTreeKey(key)}, {"type", "array"}});
  }
  if (entry.IsDictionary()) return MakeArray({entry});
  m_results.documentFlags.Set(TDocumentFlag::StructureProblem);
  return {};
}

// For an object that has its own entry, which is a single element. Outside the conversion any
// dictionary is accepted. In the conversion it must also have been reached from the root and must
// refer back to the object or the second object; the first test that fails is reported and gives
// null.
CObjectPtr CValidator::GetParentTreeEntry(int key, const CObjectPtr& object, const CObjectPtr& secondObject) {
  const CObjectPtr element = FindParentTreeEntry(key);
  if (!element || !m_switches.converterMode) return element.IsDictionary() ? element : nullptr;

  if (!element.IsDictionary()) {
    ReportStructureProblem(SVAL_E_VALTYPE, {{"key", DescribeParentTreeKey(key)}, {"type", "dictionary"}});
  } else if (!TestObjectFlags(element.GetObjNumber(), TObjectMark::StructElement)) {
    ReportStructureProblem(SVAL_W_NOTINSTRUCTTREE);
  } else if (!m_memory.structureIndex.HasObjectReference(element, m_currentPage, object, secondObject)) {
    ReportStructureProblem(SVAL_W_NOOBJR, {{"obj", element.GetObjNumber()}});
  } else {
    // Set only after all three tests, so an entry that failed one does not count as content seen
    // in the structure.
    m_results.documentFlags.Set(TDocumentFlag::MarkedContentSeen);
    return element;
  }
  return {};
}

}  // namespace PDF
