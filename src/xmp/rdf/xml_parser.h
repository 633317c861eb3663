// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "base/flags.h"
#include "xmp/rdf/graph.h"
#include "xmp/xml/node.h"

namespace RDF {

// What the application allows of RDF/XML. A feature that it allows but the parser lacks is reported as not
// implemented, any other as not allowed.
enum class TParseFlag : uint32_t {
  eAllowId = 0x1,  // rdf:ID, and an rdf:about that is only a fragment.
  eAllowNodeId = 0x2,
};
using TParseFlags = ZEB::CFlags<TParseFlag>;

// Reads RDF/XML into a graph. Features that XMP has no use for, and anything that is wrong, are reported to the
// XML node concerned and skipped.
class CXmlParser {
 public:
  // The element is rdf:RDF or a single node element. `rdfNamespace` is the namespace in which the document has its
  // RDF syntax, null for the standard one; the graph always has the standard one. Each report of something that the
  // graph leaves out goes to `losses` as well, when it is given.
  std::unique_ptr<CGraph> Parse(XML::CElement& element, TParseFlags flags, const XML::CUri* rdfNamespace = nullptr,
                                ZEB::IErrorContext* losses = nullptr);

 private:
  // A property element may stand for its own object.
  enum class TRole { eNodeElement, ePropertyElement };

  struct SSubject {
    CResource& resource;
    size_t itemCount = 0;
  };

  CResource* ReadNode(XML::CElement& element, TRole role);
  CResource* ReadIdentity(XML::CElement& element, TRole role);
  bool IsSupportedOnNode(XML::CAttr& attribute, std::u16string_view name, TRole role) const;
  const XML::CUri* ReadIdentifier(XML::CAttr& attribute, std::u16string_view name, TRole role) const;
  bool ReadType(XML::CElement& element, CResource& resource);

  bool IsPropertyAttribute(const XML::CAttr& attribute) const;
  void ReadProperty(XML::CNode& node, SSubject& subject);
  std::optional<const XML::CUri*> ReadPredicate(XML::CNode& node, SSubject& subject);
  CNode* ReadObject(XML::CElement& element, const XML::CUri* predicate);
  CNode* ReadNodeInProperty(XML::CElement& element, XML::CElement& child);
  CNode* ReadEmptyProperty(XML::CElement& element);
  bool HasPropertyAttribute(const XML::CElement& element, std::span<const std::u16string_view> allowed) const;
  CNode* ReadText(XML::CNode& node, const XML::CUri* predicate);
  bool CheckParseType(XML::CElement& element, const std::u16string& type) const;

  void ReportLoss(XML::CNode& node, uint32_t code, ZEB::TErrorProperties properties = {}) const;
  void ReportLostFeature(XML::CNode& node, uint32_t code, std::u16string_view feature) const;
  void ReportUncomposableName(XML::CNode& node, std::u16string_view kind) const;

  const XML::CUri* MakeName(const XML::CNode& node, std::u16string_view localName);
  bool IsRdfOrUnqualified(const XML::CNode& node) const;
  XML::CAttr* FindSyntaxAttribute(const XML::CElement& element, std::u16string_view name) const;

  std::unique_ptr<CGraph> m_graph;
  TParseFlags m_flags;
  ZEB::IErrorContext* m_losses = nullptr;
  const XML::CUri* m_rdf = nullptr;
  const XML::CUri* m_xml = nullptr;
  const XML::CUri* m_type = nullptr;
};

}  // namespace RDF
