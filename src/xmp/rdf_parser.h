// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <unordered_map>

#include "xmp/meta.h"
#include "xmp/rdf/graph.h"

namespace XMP {

// The rules by which a packet is judged.
inline constexpr uint32_t kLevelXmp2004 = 1;  // Up to PDF 1.6, and PDF/A-1.
inline constexpr uint32_t kLevelXmp2005 = 4;  // A namespace URI has to end in '/' or '#'.

// Turns an RDF graph into a tree. What XMP does not allow is reported to the graph, and the tree holds the rest.
class CRdfParser : private RDF::IVisitor {
 public:
  enum class TFindings { eEssential, eAll };

  // The tree reports to `context`.
  ZEB::CObjectPtr<CMeta> Parse(RDF::CGraph& graph, uint32_t level, ZEB::IErrorContext* context, TFindings findings);

  // Whether the graph held something that makes the metadata non-conforming.
  bool HasConformanceError() const { return m_hasConformanceError; }

 private:
  // Where the properties of the resource being converted go.
  struct STarget {
    CNode* node = nullptr;
    bool takesQualifiers = false;
    size_t propertyCount = 0;
  };

  void VisitGraph(const RDF::CGraph& graph) override;
  void VisitResource(const RDF::CResource& resource) override;
  void VisitProperty(const RDF::CProperty& property) override;
  void VisitPlainLiteral(const RDF::CPlainLiteral& literal) override;
  void VisitTypedLiteral(const RDF::CTypedLiteral& literal) override;

  void CheckNamespaces();
  void ConvertTopLevel(const RDF::CResource& resource);
  CNodePtr Convert(const RDF::CNode& node);
  CNodePtr ConvertNested(const RDF::CResource& resource);
  CNodePtr CreateContainer(const RDF::CResource& resource);
  void ConvertProperties(const RDF::CResource& resource, const STarget& target, const RDF::CProperty* done = nullptr);
  void StoreField(CStructure& structure, const XML::CUri* predicate, CNodePtr node);
  void StoreItem(CArray& array, const XML::CUri* predicate, CNodePtr node);
  bool AffordRepetition(const RDF::CResource& resource);

  void ReportName(uint32_t code, const XML::CUri* name);
  void ReportBreach(uint32_t code);
  void ReportBreach(uint32_t code, const XML::CUri* name);

  RDF::CGraph* m_graph = nullptr;
  const XML::CUri* m_type = nullptr;
  const XML::CUri* m_value = nullptr;
  uint32_t m_level = kLevelXmp2004;
  bool m_validates = false;
  bool m_hasConformanceError = false;

  ZEB::CObjectPtr<CMeta> m_meta;
  CNodePtr m_result;
  STarget m_target;

  int m_depth = 0;
  // For each resource met so far, how often it is on the current path.
  std::unordered_map<const RDF::CResource*, int> m_entries;
  size_t m_repeatedSize = 0;
};

}  // namespace XMP
