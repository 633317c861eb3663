// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xmp/xml/uri.h"

namespace RDF {

// Adds to a URI pool what RDF needs: names composed of a namespace and a local name, which can be split again, and
// the preferred prefix of each namespace.
class CUriNamespacePool : public ZEB::CObject {
 public:
  explicit CUriNamespacePool(XML::CUriPool* uris = nullptr);

  bool IsValid() const override { return true; }

  XML::CUriPool& GetUriPool() const { return *m_uris; }
  const XML::CUri* GetUri(std::u16string_view text) { return m_uris->Get(text); }
  const XML::CUri* GetUriFromParts(const XML::SUriParts& parts) { return m_uris->GetFromParts(parts); }
  const XML::CUri* Intern(const XML::CUri* uri) { return m_uris->Intern(uri); }
  const XML::CUri* Resolve(const XML::CUri* base, const XML::CUri* reference) {
    return m_uris->Resolve(base, reference);
  }

  // The longest name that MakeUri composes, its namespace included.
  static constexpr size_t kMaxComposedLength = 255;

  // Null when the name is too long, or when the same text was already composed from another namespace.
  const XML::CUri* MakeUri(const XML::CUri* ns, std::u16string_view localName);
  // What MakeUri has composed from these two, if it has.
  const XML::CUri* FindUri(const XML::CUri* ns, std::u16string_view localName) const;

  // The two halves of a composed URI; null and empty for any other.
  const XML::CUri* GetNamespace(const XML::CUri* uri) const;
  std::u16string_view GetLocalName(const XML::CUri* uri) const;

  // An empty prefix stands for none. A prefix can be replaced but not removed.
  std::u16string_view GetPrefix(const XML::CUri* ns) const;
  std::u16string_view SetPrefix(const XML::CUri* ns, std::u16string_view prefix);
  // In the order in which they first got a prefix.
  std::span<const XML::CUri* const> GetPrefixedNamespaces() const { return m_prefixed; }

 private:
  ZEB::CObjectPtr<XML::CUriPool> m_uris;
  std::unordered_map<const XML::CUri*, const XML::CUri*> m_namespaces;
  std::unordered_map<const XML::CUri*, std::u16string> m_prefixes;
  std::vector<const XML::CUri*> m_prefixed;
};

}  // namespace RDF
