// SPDX-License-Identifier: Apache-2.0
#include "xmp/xml/namespace_pool.h"

#include <optional>

namespace RDF {
namespace {

// Composes URIs from a namespace and a local name, and remembers the namespace of each so that it
// can be split again. The maps are keyed by pointer, so MakeUri and SetPrefix intern a namespace
// before they store it. FindUri and the getters only read what those two have stored.
std::optional<std::u16string> Compose(const XML::CUri* ns, std::u16string_view localName) {
  if (!ns || ns->GetText().size() + localName.size() > CUriNamespacePool::kMaxComposedLength) return std::nullopt;
  return std::u16string(ns->GetText()).append(localName);
}

}  // namespace

CUriNamespacePool::CUriNamespacePool(XML::CUriPool* uris) : m_uris(XML::PoolOrNew(uris)) {}

const XML::CUri* CUriNamespacePool::MakeUri(const XML::CUri* ns, std::u16string_view localName) {
  const std::optional<std::u16string> text = Compose(ns, localName);
  if (!text) return nullptr;
  const XML::CUri* uri = m_uris->Get(*text);
  ns = Intern(ns);
  // The first namespace stays: after "a" + "bc", composing "ab" + "c" gives the same "abc" and
  // hence null.
  return m_namespaces.try_emplace(uri, ns).first->second == ns ? uri : nullptr;
}

const XML::CUri* CUriNamespacePool::FindUri(const XML::CUri* ns, std::u16string_view localName) const {
  const std::optional<std::u16string> text = Compose(ns, localName);
  const XML::CUri* uri = text ? m_uris->Find(*text) : nullptr;
  const XML::CUri* composedFrom = GetNamespace(uri);
  return composedFrom && composedFrom->GetText() == ns->GetText() ? uri : nullptr;
}

const XML::CUri* CUriNamespacePool::GetNamespace(const XML::CUri* uri) const {
  const auto found = m_namespaces.find(uri);
  return found == m_namespaces.end() ? nullptr : found->second;
}

std::u16string_view CUriNamespacePool::GetLocalName(const XML::CUri* uri) const {
  const XML::CUri* ns = GetNamespace(uri);
  // A view into the text of `uri`: "abc" composed from "ab" gives "c".
  return ns ? uri->GetText().substr(ns->GetText().size()) : std::u16string_view();
}

std::u16string_view CUriNamespacePool::GetPrefix(const XML::CUri* ns) const {
  auto found = m_prefixes.find(ns);
  // The second lookup serves an equal URI that is not the pool's own object.
  if (found == m_prefixes.end()) found = m_prefixes.find(m_uris->FindEqual(ns));
  return found == m_prefixes.end() ? std::u16string_view() : found->second;
}

std::u16string_view CUriNamespacePool::SetPrefix(const XML::CUri* ns, std::u16string_view prefix) {
  if (!m_prefixes.contains(ns)) ns = Intern(ns);
  if (!ns || prefix.empty()) return {};
  const auto [entry, isNew] = m_prefixes.insert_or_assign(ns, prefix);
  // A replaced prefix keeps its namespace's place in the order.
  if (isNew) m_prefixed.push_back(ns);
  return entry->second;
}

}  // namespace RDF
