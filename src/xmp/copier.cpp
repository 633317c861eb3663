// SPDX-License-Identifier: Apache-2.0
#include "xmp/copier.h"

namespace XMP {

// Rebuilds a tree node by node as a visitor, with the new root in m_target as the factory of the
// new nodes. Visit sends a node to its Visit method, which leaves the copy in m_result, and moves
// it out for the parent to store. That one slot serves all levels, so a parent keeps its own
// unfinished copy in a local variable.
ZEB::CObjectPtr<CMeta> CCopier::Copy(CMeta& source, ZEB::IErrorContext* context, XML::CUriPool* uris) {
  m_target = ZEB::MakeObject<CMeta>(source.GetAbout(), uris ? uris : &source.GetUriPool(), context);
  source.Accept(*this);
  return std::move(m_target);
}

CNodePtr CCopier::Visit(CNode& source) {
  source.Accept(*this);
  return std::move(m_result);
}

// Arrays and structures carry their qualifiers into the copy as literals do, so that a copy loses nothing.
void CCopier::Produce(CNode& source, CNodePtr copy) {
  // Must come before m_result is set, since copying a qualifier uses the same slot.
  CopyQualifiers(source, *copy);
  m_result = std::move(copy);
}

void CCopier::VisitMeta(CMeta& meta) { CopyProperties(meta, *m_target); }

void CCopier::VisitStructure(CStructure& structure) {
  const ZEB::CObjectPtr<CStructure> copy = m_target->CreateStructure();
  CopyProperties(structure, *copy);
  Produce(structure, copy);
}

void CCopier::VisitArray(CArray& array) {
  const ZEB::CObjectPtr<CArray> copy = m_target->CreateArray(array.GetKind());
  for (const CNodePtr& item : array.GetItems()) {
    // The remaining items close up: the item at position 2 moves to 1 if position 1 is empty.
    if (CNodePtr itemCopy = item ? Visit(*item) : nullptr) copy->Append(std::move(itemCopy));
  }
  Produce(array, copy);
}

void CCopier::VisitLiteral(CLiteral& literal) {
  Produce(literal, m_target->CreateLiteral(literal.GetValue(), literal.GetLanguage()));
}

void CCopier::CopyProperties(CStructure& source, CStructure& target) {
  for (const auto& [ns, name, node] : source.GetProperties()) {
    // SetProperty refuses a null node, so a property whose visit produced nothing is left out, and
    // its prefix with it.
    if (target.SetProperty(ns, name, Visit(*node))) CopyPrefix(source, ns);
  }
}

void CCopier::CopyQualifiers(CNode& source, CNode& target) {
  for (const auto& [ns, name, node] : source.GetQualifiers()) {
    if (target.SetQualifier(ns, name, Visit(*node))) CopyPrefix(source, ns);
  }
}

void CCopier::CopyPrefix(const CNode& source, const XML::CUri* ns) {
  m_target->SetPrefixIfMissing(ns, source.GetMeta().GetPrefix(ns));
}

}  // namespace XMP
