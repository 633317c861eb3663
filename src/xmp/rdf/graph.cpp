// SPDX-License-Identifier: Apache-2.0
#include "xmp/rdf/graph.h"

#include <algorithm>
#include <limits>

#include "base/format.h"
#include "xmp/namespaces.h"
#include "xmp/scanner.h"

namespace RDF {

// Stores a set of triples and answers lookups in it. Nodes live in deques that grow only at the
// end, so the raw pointers handed out, held by properties and kept in the URI index stay valid
// while the graph exists. URIs are compared by address, which works because one pool supplies
// them.
const CResource* CProperty::GetResource() const { return dynamic_cast<const CResource*>(m_object); }

bool CResource::AddProperty(const XML::CUri* predicate, CNode* object) {
  if (!predicate || !object) return false;
  if (auto* resource = dynamic_cast<CResource*>(object)) resource->m_isObject = true;
  m_properties.emplace_back(*predicate, *object);
  return true;
}

const CProperty* CResource::FindProperty(const XML::CUri* predicate) const {
  const auto found = std::ranges::find(m_properties, predicate, &CProperty::GetPredicate);
  return found == m_properties.end() ? nullptr : &*found;
}

std::vector<SPropertyGroup> CResource::GroupByNamespace(const CUriNamespacePool& names) const {
  std::vector<SPropertyGroup> groups;
  std::unordered_map<const XML::CUri*, size_t> positions;
  for (const CProperty& property : m_properties) {
    const XML::CUri* ns = names.GetNamespace(property.GetPredicate());
    // An existing entry is left alone. Predicates from namespaces A, B, A get the positions 0, 1,
    // 0, so group A ends with two properties and group B with one.
    const auto [position, isNew] = positions.try_emplace(ns, groups.size());
    if (isNew) groups.push_back({ns});
    groups[position->second].properties.push_back(property);
  }
  return groups;
}

CGraph::CGraph(CUriNamespacePool* names, ZEB::IErrorContext* context) : CBasicErrorContext(context) {
  SetNamespacePool(names);
}

// The temporary owner lasts until the delegated constructor returns, by which time m_names refers
// to the pool.
CGraph::CGraph(XML::CUriPool& uris, ZEB::IErrorContext* context)
    : CGraph(ZEB::MakeObject<CUriNamespacePool>(&uris).Get(), context) {}

void CGraph::SetNamespacePool(CUriNamespacePool* names) {
  m_names = names;
  if (!m_names) m_names = ZEB::MakeObject<CUriNamespacePool>();
  // GetItemNumber compares this URI by address, so it must be fetched again whenever the pool
  // changes.
  m_rdfNamespace = m_names->GetUri(XMP::NS::kRdf);
}

CResource* CGraph::GetResource(const XML::CUri* uri) {
  if (!uri) return &m_blankNodes.emplace_back(nullptr);
  if (CResource* known = FindResource(uri)) return known;
  return m_resourcesByUri[uri] = &m_namedResources.emplace_back(uri);
}

CResource* CGraph::FindResource(const XML::CUri* uri) const {
  const auto found = m_resourcesByUri.find(uri);
  return found == m_resourcesByUri.end() ? nullptr : found->second;
}

CPlainLiteral* CGraph::CreatePlainLiteral(std::u16string text, std::u16string language) {
  return &m_plainLiterals.emplace_back(std::move(text), std::move(language));
}

CTypedLiteral* CGraph::CreateTypedLiteral(std::u16string text, const XML::CUri& datatype) {
  return &m_typedLiterals.emplace_back(std::move(text), datatype);
}

const XML::CUri* CGraph::MakeItemUri(size_t number) const { return MakeRdfUri(ZEB::FormatW(u"_%u", number)); }

std::optional<size_t> CGraph::GetItemNumber(const XML::CUri* predicate) const {
  if (GetNamespace(predicate) != m_rdfNamespace) return std::nullopt;
  return ParseItemName(GetLocalName(predicate));
}

std::optional<size_t> ParseItemName(std::u16string_view localName) {
  XMP::CScanner scanner(localName);
  if (!scanner.Take(u'_')) return std::nullopt;
  const std::u16string_view digits = scanner.TakeDigits();
  // Rejects "_" and "_1a"; "_12" passes.
  if (digits.empty() || !scanner.AtEnd()) return std::nullopt;

  constexpr uint64_t kLargest = std::numeric_limits<uint32_t>::max();
  uint64_t number = 0;
  // Capping at every digit keeps the product far below the 64-bit limit, however long the name is.
  // "_4294967296" gives 4294967295, and "_007" gives 7.
  for (const char16_t digit : digits) number = std::min(kLargest, number * 10 + (digit - u'0'));
  return number;
}

}  // namespace RDF
