// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "xmp/meta.h"
#include "xmp/rdf/graph.h"

namespace XMP {

// Turns a tree into an RDF graph. A value with qualifiers takes the rdf:value form.
class CRdfGenerator : private CArrayVisitor {
 public:
  // The graph shares the tree's names and prefixes.
  std::unique_ptr<RDF::CGraph> Generate(CMeta& meta);

 private:
  void VisitLiteral(CLiteral& literal) override;
  void VisitArray(CArray& array) override;
  void VisitStructure(CStructure& structure) override;
  void VisitMeta(CMeta& meta) override;

  RDF::CNode* Convert(CNode& node);
  RDF::CResource* AddProperties(RDF::CResource* resource, std::span<const SProperty> properties);

  std::unique_ptr<RDF::CGraph> m_graph;
  RDF::CNode* m_result = nullptr;
};

// rdf:Seq, rdf:Bag or rdf:Alt.
const XML::CUri* MakeArrayTypeUri(const RDF::CGraph& graph, TArrayKind kind);

}  // namespace XMP
