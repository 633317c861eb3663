// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/flags.h"
#include "base/walk_guards.h"
#include "xmp/rdf/graph.h"

namespace XML {
class CDocument;
class CElement;
class CNamespaceDecl;
}  // namespace XML

namespace RDF {

// The choice between the forms that RDF/XML allows.
enum class TWriteFlag : uint32_t {
  eResourceAttributes = 0x01,       // A named object is an rdf:resource attribute.
  ePropertyAttributes = 0x02,       // Single plain literals are attributes of their description.
  eParseTypeResource = 0x04,        // A blank object is written as rdf:parseType="Resource".
  eTypedNodes = 0x08,               // A resource with an rdf:type is an element of that name.
  eParseTypeBeforeTyped = 0x10,     // With eParseTypeResource: no typed nodes.
  eDeclareOnRoot = 0x20,            // Namespaces are declared on rdf:RDF.
  eDeclareOnDescriptions = 0x40,    // Namespaces are declared on the top-level descriptions.
  eDescriptionPerNamespace = 0x80,  // A top-level resource has one description for each namespace.
};
using TWriteFlags = ZEB::CFlags<TWriteFlag>;

// Writes a graph as RDF/XML. Blank nodes are written only where they are objects.
class CXmlGenerator : private IVisitor {
 public:
  // The rdf:RDF element, unattached; null when the document is not valid.
  XML::CElement* Generate(const CGraph& graph, XML::CDocument& document, TWriteFlags flags);

 private:
  class CScope;

  void VisitGraph(const CGraph& graph) override;
  void VisitResource(const CResource& resource) override;
  void VisitProperty(const CProperty& property) override;
  void VisitPlainLiteral(const CPlainLiteral& literal) override;
  void VisitTypedLiteral(const CTypedLiteral& literal) override;

  const CResource* GetNodeType(const CResource& resource) const;
  void WriteResource(const CResource& resource, std::span<const CProperty> properties, const CResource* type);
  void WriteProperties(CScope& scope, std::span<const CProperty> properties, const CResource* type);
  std::unordered_set<const XML::CUri*> ChooseAttributes(XML::CElement& element,
                                                        std::span<const CProperty> properties) const;
  bool WriteAttribute(CScope& scope, const CProperty& property);

  XML::CNamespaceDecl* DeclareNamespace(CScope& scope, const XML::CUri* ns);

  TWriteFlags m_flags;
  const CGraph* m_graph = nullptr;
  XML::CElement* m_parent = nullptr;  // Receives what the current visit writes.
  bool m_isTopLevel = true;
  ZEB::CVisitedSet<const CResource*> m_path;
  size_t m_nextItem = 1;  // The rdf:_N that can be written as rdf:li.

  XML::CNamespaceDecl* m_rdf = nullptr;
  CScope* m_declarationScope = nullptr;  // Without one, each element declares what it needs.
  std::unordered_map<const XML::CUri*, XML::CNamespaceDecl*> m_declarations;
  std::unordered_set<std::u16string> m_boundPrefixes;
  // For a prefix that is taken, the first suffix that may still be free.
  std::unordered_map<std::u16string, int> m_nextSuffixes;
};

}  // namespace RDF
