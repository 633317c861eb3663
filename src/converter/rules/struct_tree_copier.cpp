// SPDX-License-Identifier: Apache-2.0
#include "converter/rules/struct_tree_copier.h"

#include "base/trace.h"
#include "converter/embedded_files.h"
#include "converter/objects/language.h"
#include "converter/trace.h"

namespace PDF {

CObjectPtr CCNVStructTreeCopier::CLevel::GetCopiedKids() const {
  if (copies.GetSize() == 0) return {};
  return kids.IsArray() ? copies : copies[0];
}

CObjectPtr CCNVStructTreeCopier::CopyKids(const CObjectPtr& node) {
  m_visited.Visit(node.GetObjNumber());
  m_levels.push_back({node, FindInOutput(m_converter, node)});
  for (;;) {
    CLevel& level = m_levels.back();
    const bool isList = level.kids.IsArray();
    if (level.nextKid < (isList ? level.kids.GetSize() : level.kids ? 1 : 0)) {
      const int index = level.nextKid++;
      CopyKid(isList ? level.kids[index] : CObjectPtr(level.kids));
      continue;
    }
    CLevel done = std::move(level);
    m_levels.pop_back();
    if (m_levels.empty()) return done.GetCopiedKids();
    CompleteElement(done);
  }
}

void CCNVStructTreeCopier::CopyKid(const CObjectPtr& kid) {
  const CObjectPtr copies = m_levels.back().copies;
  const bool isElement = kid.IsDictionary() && (!kid["Type"] || kid["Type"].EqualsName("StructElem"));
  if (CObjectPtr copy = isElement ? EnterElement(kid) : CopyContentItem(kid)) {
    copies.Add(std::move(copy));
  } else {
    ZEB::TraceDebug(kConverterComponent, "Removed invalid element from StructTree.");
  }
}

// ISO 32000-1, 14.7.4.
CObjectPtr CCNVStructTreeCopier::CopyContentItem(const CObjectPtr& kid) {
  if (kid.IsInteger()) return MakeInteger(kid.GetIntegerValue());
  if (!kid.IsDictionary()) return {};
  if (kid["Type"].EqualsName("OBJR")) return CopyReferenceToCopied(kid, RoleOBJR, "Obj");
  if (kid["Type"].EqualsName("MCR")) {
    return kid["Stm"] ? CopyReferenceToCopied(kid, RoleMCR, "Stm") : m_converter.TraverseUnderKey(kid, RoleMCR);
  }
  return {};
}

// The reference leads to the copy that the conversion has made already, or the item is left out: copied again, a
// form that takes the resources of the content that draws it would get another copy, which no content draws.
CObjectPtr CCNVStructTreeCopier::CopyReferenceToCopied(const CObjectPtr& item, TRole role, std::string_view key) {
  const CObjectPtr copied = FindInOutput(m_converter, item[key]);
  if (!copied) return {};
  const CObjectPtr rest = MakeDictionary();
  for (const auto& [name, value] : item.Entries()) {
    if (name != key) rest.AddEntry(name, value);
  }
  const CObjectPtr copy = m_converter.TraverseUnderKey(rest, role);
  if (copy) copy.AddEntry(key, copied);
  return copy;
}

CObjectPtr CCNVStructTreeCopier::EnterElement(const CObjectPtr& kid) {
  if (kid.IsIndirect() && !m_visited.Visit(kid.GetObjNumber())) return {};
  const CLevel& parent = m_levels.back();
  CMappedObject mapped = MapElementToOutput(m_converter, kid);
  if (!mapped.isNew) mapped.isNew = m_converter.TakeHeldStructureNode(kid, mapped.object);
  // An element that something else has led to earlier has the parent that it named.
  if (!mapped.isNew) return kid["P"] == parent.source ? mapped.object : CObjectPtr();

  COpenObject element(m_converter, mapped.object);
  element.Set("P", parent.target);
  m_levels.push_back({kid, mapped.object, std::move(element)});
  return mapped.object;
}

void CCNVStructTreeCopier::CompleteElement(CLevel& level) {
  COpenObject& element = level.element;
  element.Set("K", level.GetCopiedKids());
  // What the entries of an element report is said of the element, not of the root whose copy reached it.
  const CStaticContextDescription where(m_converter.GetContextStack(), "structure element");
  for (const auto& [key, value] : level.source.Entries()) {
    if (key != "K" && key != "Ref" && key != "P")
      element.Set(m_converter.MakeValidName(key), CopyElementEntry(key, value));
  }
  element.Set("Type", MakeName("StructElem"));
  element.Close();
}

CObjectPtr CCNVStructTreeCopier::CopyElementEntry(std::string_view key, const CObjectPtr& value) {
  if (DropsLanguage(m_converter, key, value)) return {};
  if (key == "Metadata") return m_converter.ConvertMetadata(value);
  if (key == "AF") {
    if (m_converter.IsPDFA3())
      return m_converter.TraverseUnderKey(CEmbeddedFileConverter::AsFileList(value), RoleFileSpec);
    m_converter.GetEmbeddedFiles().ReportLostFiles(value);
    return {};
  }
  return m_converter.TraverseUnderKey(value, GetChildRole(RoleStructElem, key));
}

}  // namespace PDF
