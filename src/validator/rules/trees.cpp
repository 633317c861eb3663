// SPDX-License-Identifier: Apache-2.0
#include <optional>

#include "base/scoped_value.h"
#include "pdf/objects/limits.h"
#include "validator/object_reading.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;

constexpr CKeyRule kNameTreeKeys[] = {{"Kids", Array}, {"Names", Array}, {"Limits", Array, AtLeast(2)}};
constexpr CKeyRule kNumberTreeKeys[] = {{"Kids", Array}, {"Nums", Array}, {"Limits", Integers, AtLeast(2)}};

// The index into Limits.
enum TLimit { kLower = 0, kUpper = 1 };

CObjectPtr GetLeafKey(const CObjectPtr& numbers, TLimit limit) {
  return numbers[limit == kLower ? 0 : numbers.GetSize() - 2];
}

// The smallest or largest key, as the node's own entries or those of its outermost kid give it.
CObjectPtr GetActualLimit(const CObjectPtr& node, TLimit limit) {
  const CObjectPtr kids = node["Kids"];
  if (!kids.IsArray()) return GetLeafKey(node["Nums"], limit);
  const CObjectPtr kid = kids[limit == kLower ? 0 : kids.GetSize() - 1];
  return IsPresent(kid["Nums"]) ? GetLeafKey(kid["Nums"], limit) : kid["Limits"][limit];
}

}  // namespace

// What tells a name tree from a number tree (ISO 32000-1, 7.9.6 and 7.9.7).
struct CValidator::CTreeKind {
  TKeyTable keys;
  std::string_view leafKey;
  ObjectType keyType;
  std::string_view keyTypeName;
};

bool CValidator::OnNameTree(const CObjectPtr& node, const CObjectPtr& root) {
  return CheckTree({kNameTreeKeys, "Names", ObjectType::String, "string"}, node, root);
}

bool CValidator::CheckNumberTree(const CObjectPtr& node, const CObjectPtr& root) {
  return CheckTree({kNumberTreeKeys, "Nums", ObjectType::Integer, "integer"}, node, root);
}

// Only a node that is its own ancestor ends the check.
bool CValidator::CheckTree(const CTreeKind& kind, const CObjectPtr& top, const CObjectPtr& root) {
  CTreeLevels levels;
  if (!EnterTreeNode(kind, top, root, levels)) return false;
  while (!levels.IsEmpty()) {
    if (const std::optional<CObjectPtr> kid = levels.TakeNextKid()) {
      if (!EnterTreeNode(kind, *kid, root, levels)) return false;
      continue;
    }
    const CObjectNumberGuard guard(m_objectNumber, levels.GetNode());
    LeaveTreeNode(kind, levels.GetNode(), root);
    levels.Leave();
  }
  return true;
}

// Checks the node itself, and puts it on the levels when it has kids; false on a loop.
bool CValidator::EnterTreeNode(const CTreeKind& kind, const CObjectPtr& node, const CObjectPtr& root,
                               CTreeLevels& levels) {
  if (levels.IsOnPath(node)) {
    Report(PDF_E_VALPROHIB, TIssue::PdfReference, {{"key", "Kids"}, {"val", FormatReference(node)}});
    return false;
  }
  LoadTreeNode(node, kind.leafKey);
  const CObjectPtr kids = node["Kids"];
  if (node == root) m_memory.treeNodes = {};
  if (!m_memory.treeNodes.Descend(node, kids)) return true;
  const CObjectNumberGuard guard(m_objectNumber, node);
  CheckKeys(kind.keys, node);
  if (kids.IsArray()) {
    ReportIfPresent(node, kind.leafKey, TIssue::PdfReference);
    levels.Enter(node, GetElements(kids));
    return true;
  }
  if (const CObjectPtr entries = node[kind.leafKey]; entries.IsArray()) CheckTreeLeaf(kind, entries);
  LeaveTreeNode(kind, node, root);
  return true;
}

void CValidator::LeaveTreeNode(const CTreeKind& kind, const CObjectPtr& node, const CObjectPtr& root) {
  if (IsPresent(node["Limits"])) {
    if (kind.keyType == ObjectType::Integer) CheckNumberTreeLimits(node);
  } else if (node != root && (IsPresent(node["Kids"]) || IsPresent(node[kind.leafKey]))) {
    Report(PDF_E_KEYREQ, TIssue::PdfReference, {{"key", "Limits"}});
  }
}

// ISO 19005-1, 6.1.12: the conversion shares out among kids the entries of a leaf that are more than an array of
// PDF/A-1 may hold, and among nodes of their own the kids of a node that has more, so where container limits count
// against the structure, such a node costs it nothing. The node's own entries and the arrays and dictionaries among
// its values stay as they are, and still do. A node that is loaded already is only counted.
void CValidator::LoadTreeNode(const CObjectPtr& node, std::string_view leafKey) {
  const bool isCounting = m_countContainerLimits;
  {
    const ZEB::CScopedValue sharedOut(m_countContainerLimits, false);
    node[leafKey].Resolve();
    node["Kids"].Resolve();
  }
  if (!isCounting || GetCompliance().part != 1) return;
  const auto isTooLarge = [](const CObjectPtr& value) {
    if (value.IsArray()) return value.GetSize() > Limits::kMaxArrayLength;
    return value.IsDictionary() && value.GetSize() > Limits::kMaxDictionaryEntries;
  };
  bool isAnyTooLarge = isTooLarge(node);
  const CObjectPtr entries = node[leafKey];
  for (int i = 1; !isAnyTooLarge && entries.IsArray() && i < entries.GetSize(); i += 2) {
    isAnyTooLarge = isTooLarge(entries[i]);
  }
  if (isAnyTooLarge) m_results.documentFlags.Set(TDocumentFlag::StructureProblem);
}

void CValidator::CheckTreeLeaf(const CTreeKind& kind, const CObjectPtr& entries) {
  for (int i = 0; i < entries.GetSize(); i += 2) {
    if (entries[i].GetValueType() != kind.keyType) {
      Report(PDF_E_VALTYPE, TIssue::PdfReference,
             {{"key", ZEB::FormatA("%s[%d]", kind.leafKey, i)}, {"type", kind.keyTypeName}});
    }
    // Loads the value, so that the file checks its syntax.
    entries[i + 1].Resolve();
  }
}

void CValidator::CheckNumberTreeLimits(const CObjectPtr& node) {
  const CObjectPtr actual[] = {GetActualLimit(node, kLower), GetActualLimit(node, kUpper)};
  if (!actual[kLower].IsInteger() || !actual[kUpper].IsInteger()) return;
  for (const int limit : {kLower, kUpper}) {
    const int stated = node["Limits"][limit].GetIntegerValue();
    if (stated == actual[limit].GetIntegerValue()) continue;
    Report(PDF_E_VALREQ, TIssue::PdfReference,
           {{"key", ZEB::FormatA("Limits[%d]", limit)}, {"v1", stated}, {"v2", actual[limit].GetIntegerValue()}});
  }
}

}  // namespace PDF
