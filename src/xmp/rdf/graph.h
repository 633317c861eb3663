// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error_context.h"
#include "xmp/xml/namespace_pool.h"

namespace RDF {

class CGraph;
class CPlainLiteral;
class CProperty;
class CResource;
class CTypedLiteral;

// Nothing walks for a visitor: it calls Accept on what it wants to reach.
class IVisitor {
 public:
  virtual ~IVisitor() = default;
  virtual void VisitResource(const CResource& resource) = 0;
  virtual void VisitProperty(const CProperty& property) = 0;
  virtual void VisitTypedLiteral(const CTypedLiteral& literal) = 0;
  virtual void VisitPlainLiteral(const CPlainLiteral& literal) = 0;
  virtual void VisitGraph(const CGraph& graph) = 0;
};

// A resource or a literal. The graph owns its nodes, so they may refer to each other in cycles.
class CNode {
 public:
  CNode() = default;
  CNode(const CNode&) = delete;
  CNode& operator=(const CNode&) = delete;
  virtual ~CNode() = default;

  virtual void Accept(IVisitor& visitor) const = 0;
};

class CLiteral : public CNode {
 public:
  std::u16string_view GetText() const { return m_text; }

 protected:
  explicit CLiteral(std::u16string text) : m_text(std::move(text)) {}

 private:
  std::u16string m_text;
};

class CPlainLiteral : public CLiteral {
 public:
  CPlainLiteral(std::u16string text, std::u16string language)
      : CLiteral(std::move(text)), m_language(std::move(language)) {}

  void Accept(IVisitor& visitor) const override { visitor.VisitPlainLiteral(*this); }
  // Empty when there is none.
  std::u16string_view GetLanguage() const { return m_language; }

 private:
  std::u16string m_language;
};

class CTypedLiteral : public CLiteral {
 public:
  CTypedLiteral(std::u16string text, const XML::CUri& datatype) : CLiteral(std::move(text)), m_datatype(datatype) {}

  void Accept(IVisitor& visitor) const override { visitor.VisitTypedLiteral(*this); }
  const XML::CUri& GetDatatype() const { return m_datatype; }

 private:
  const XML::CUri& m_datatype;
};

// The predicate and the object of a triple.
class CProperty {
 public:
  CProperty(const XML::CUri& predicate, const CNode& object) : m_predicate(&predicate), m_object(&object) {}

  void Accept(IVisitor& visitor) const { visitor.VisitProperty(*this); }
  const XML::CUri* GetPredicate() const { return m_predicate; }
  const CNode& GetObject() const { return *m_object; }
  // Null when the object is a literal.
  const CResource* GetResource() const;

 private:
  const XML::CUri* m_predicate;
  const CNode* m_object;
};

// The properties of a resource whose predicates share a namespace.
struct SPropertyGroup {
  const XML::CUri* ns;
  std::vector<CProperty> properties;
};

// The subject of triples: named by a URI, or blank.
class CResource : public CNode {
 public:
  explicit CResource(const XML::CUri* uri) : m_uri(uri) {}

  void Accept(IVisitor& visitor) const override { visitor.VisitResource(*this); }

  // Null for a blank node.
  const XML::CUri* GetUri() const { return m_uri; }
  // A blank node that is not the object of any property.
  bool IsRootBlankNode() const { return !m_uri && !m_isObject; }

  // False, and nothing changes, without a predicate or without an object. A predicate may be repeated.
  bool AddProperty(const XML::CUri* predicate, CNode* object);
  std::span<const CProperty> GetProperties() const { return m_properties; }
  // The first property with this predicate.
  const CProperty* FindProperty(const XML::CUri* predicate) const;
  // In the order in which the namespaces first occur.
  std::vector<SPropertyGroup> GroupByNamespace(const CUriNamespacePool& names) const;

 private:
  const XML::CUri* m_uri;
  std::vector<CProperty> m_properties;
  bool m_isObject = false;
};

// A set of triples, the form between RDF/XML and an XMP tree. All its URIs are objects of one pool.
class CGraph : public ZEB::CBasicErrorContext {
 public:
  // Without a pool the graph makes its own.
  CGraph(CUriNamespacePool* names, ZEB::IErrorContext* context);
  CGraph(XML::CUriPool& uris, ZEB::IErrorContext* context);

  void Accept(IVisitor& visitor) const { visitor.VisitGraph(*this); }

  // The resource of this URI, created on first use; for null, a new blank node.
  CResource* GetResource(const XML::CUri* uri);
  CResource* FindResource(const XML::CUri* uri) const;
  CPlainLiteral* CreatePlainLiteral(std::u16string text, std::u16string language);
  CTypedLiteral* CreateTypedLiteral(std::u16string text, const XML::CUri& datatype);

  // Both in the order of creation.
  const std::deque<CResource>& GetNamedResources() const { return m_namedResources; }
  const std::deque<CResource>& GetBlankNodes() const { return m_blankNodes; }

  CUriNamespacePool& GetNamespacePool() const { return *m_names; }
  void SetNamespacePool(CUriNamespacePool* names);

  const XML::CUri* GetRdfNamespace() const { return m_rdfNamespace; }
  const XML::CUri* MakeUri(const XML::CUri* ns, std::u16string_view name) const { return m_names->MakeUri(ns, name); }
  const XML::CUri* MakeRdfUri(std::u16string_view name) const { return MakeUri(m_rdfNamespace, name); }
  const XML::CUri* GetNamespace(const XML::CUri* uri) const { return m_names->GetNamespace(uri); }
  std::u16string_view GetLocalName(const XML::CUri* uri) const { return m_names->GetLocalName(uri); }
  std::u16string_view GetPrefix(const XML::CUri* ns) const { return m_names->GetPrefix(ns); }
  void SetPrefix(const XML::CUri* ns, std::u16string_view prefix) { m_names->SetPrefix(ns, prefix); }

  // rdf:_N names the item N of a container, counted from 1.
  const XML::CUri* MakeItemUri(size_t number) const;
  std::optional<size_t> GetItemNumber(const XML::CUri* predicate) const;

 private:
  ZEB::CObjectPtr<CUriNamespacePool> m_names;
  const XML::CUri* m_rdfNamespace = nullptr;
  std::deque<CResource> m_namedResources;
  std::deque<CResource> m_blankNodes;
  std::deque<CPlainLiteral> m_plainLiterals;
  std::deque<CTypedLiteral> m_typedLiterals;
  std::unordered_map<const XML::CUri*, CResource*> m_resourcesByUri;
};

// The N of a local name "_N". A number that does not fit counts as the largest one that does.
std::optional<size_t> ParseItemName(std::u16string_view localName);

}  // namespace RDF
