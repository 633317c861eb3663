// SPDX-License-Identifier: Apache-2.0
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
  bool (CValidator::*checkKid)(const CObjectPtr& node, const CObjectPtr& root);
};

bool CValidator::OnNameTree(const CObjectPtr& node, const CObjectPtr& root) {
  return CheckTreeNode({kNameTreeKeys, "Names", ObjectType::String, "string", &CValidator::OnNameTree}, node, root);
}

bool CValidator::CheckNumberTree(const CObjectPtr& node, const CObjectPtr& root) {
  return CheckTreeNode({kNumberTreeKeys, "Nums", ObjectType::Integer, "integer", &CValidator::CheckNumberTree}, node,
                       root);
}

bool CValidator::CheckTreeNode(const CTreeKind& kind, const CObjectPtr& node, const CObjectPtr& root) {
  const ZEB::CCycleGuard onPath(m_path, node);
  if (!onPath) {
    Report(PDF_E_VALPROHIB, TIssue::PdfReference, {{"key", "Kids"}, {"val", FormatReference(node)}});
    return false;
  }
  LoadTreeNode(node, kind.leafKey);
  const CObjectPtr kids = node["Kids"];
  const CObjectPtr entries = node[kind.leafKey];
  if (node == root) m_memory.treeNodes = {};
  if (!m_memory.treeNodes.Descend(node, kids)) return true;

  const CObjectNumberGuard guard(m_objectNumber, node);
  CheckKeys(kind.keys, node);
  if (kids.IsArray()) {
    ReportIfPresent(node, kind.leafKey, TIssue::PdfReference);
    for (const CObjectPtr& kid : kids.Elements()) {
      if (!(this->*kind.checkKid)(kid, root)) return false;
    }
  } else if (entries.IsArray()) {
    CheckTreeLeaf(kind, entries);
  }

  if (IsPresent(node["Limits"])) {
    if (kind.keyType == ObjectType::Integer) CheckNumberTreeLimits(node);
  } else if (node != root && (IsPresent(kids) || IsPresent(entries))) {
    Report(PDF_E_KEYREQ, TIssue::PdfReference, {{"key", "Limits"}});
  }
  return true;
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
