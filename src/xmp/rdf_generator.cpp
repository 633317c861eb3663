// SPDX-License-Identifier: Apache-2.0
#include "xmp/rdf_generator.h"

namespace XMP {

// Walks an XMP tree as a visitor and builds the matching RDF graph. Each visit leaves its node in
// m_result, so a method has to use or replace that value around every further conversion. Values
// without a name of their own become blank nodes. kNames is indexed by TArrayKind and has to keep
// the order of its values.
const XML::CUri* MakeArrayTypeUri(const RDF::CGraph& graph, TArrayKind kind) {
  constexpr std::u16string_view kNames[] = {u"Seq", u"Bag", u"Alt"};
  return graph.MakeRdfUri(kNames[static_cast<size_t>(kind)]);
}

std::unique_ptr<RDF::CGraph> CRdfGenerator::Generate(CMeta& meta) {
  m_graph = std::make_unique<RDF::CGraph>(&meta.GetNames(), nullptr);
  meta.Accept(*this);
  return std::move(m_graph);
}

RDF::CNode* CRdfGenerator::Convert(CNode& node) {
  node.Accept(*this);
  if (node.GetQualifiers().empty()) return m_result;
  RDF::CResource* qualified = m_graph->GetResource(nullptr);
  // Added before the qualifiers, whose conversion overwrites m_result.
  qualified->AddProperty(m_graph->MakeRdfUri(u"value"), m_result);
  return AddProperties(qualified, node.GetQualifiers());
}

RDF::CResource* CRdfGenerator::AddProperties(RDF::CResource* resource, std::span<const SProperty> properties) {
  for (const auto& [ns, name, node] : properties) resource->AddProperty(m_graph->MakeUri(ns, name), Convert(*node));
  return resource;
}

void CRdfGenerator::VisitMeta(CMeta& meta) {
  m_result = AddProperties(m_graph->GetResource(meta.GetAbout()), meta.GetProperties());
}

void CRdfGenerator::VisitStructure(CStructure& structure) {
  m_result = AddProperties(m_graph->GetResource(nullptr), structure.GetProperties());
}

void CRdfGenerator::VisitArray(CArray& array) {
  RDF::CResource* container = m_graph->GetResource(nullptr);
  container->AddProperty(m_graph->MakeRdfUri(u"type"),
                         m_graph->GetResource(MakeArrayTypeUri(*m_graph, array.GetKind())));
  for (size_t position = 0; position < array.GetSize(); ++position) {
    // Item numbers start at 1 and empty positions leave a gap: items at 0 and 2 become rdf:_1 and
    // rdf:_3.
    if (CNode* item = array.GetAt(position)) container->AddProperty(m_graph->MakeItemUri(position + 1), Convert(*item));
  }
  // Set last, since converting the items has overwritten it.
  m_result = container;
}

void CRdfGenerator::VisitLiteral(CLiteral& literal) {
  m_result = m_graph->CreatePlainLiteral(std::u16string(literal.GetValue()), std::u16string(literal.GetLanguage()));
}

}  // namespace XMP
