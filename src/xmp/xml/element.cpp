// SPDX-License-Identifier: Apache-2.0
#include <algorithm>

#include "xmp/xml/document.h"
#include "xmp/xml/libxml.h"

namespace XML {
namespace {

// Reads and changes the attributes and namespace declarations of an element. Lookups walk
// libxml2's attribute list through wrappers and stop at the first match, or give null. A qualified
// name is split by SetAttribute, which finds the declaration for its prefix and leaves the rest to
// SetAttributeNS. What may allocate in libxml2 runs inside CallLibrary, with the parent context
// receiving its messages.
CAttr* FindAttribute(const CElement& element, auto matches) {
  CAttr* attribute = element.GetFirstAttribute();
  while (attribute && !matches(*attribute)) attribute = attribute->GetNextAttribute();
  return attribute;
}

}  // namespace

CAttr* CAttr::GetNextAttribute() const { return static_cast<CAttr*>(GetNextSibling()); }

CAttr* CElement::GetFirstAttribute() const {
  return IsValid() ? static_cast<CAttr*>(Wrap(AsNode(GetHandle()->properties))) : nullptr;
}

CAttr* CElement::GetAttributeNode(std::u16string_view localName) const {
  return FindAttribute(*this, [&](const CAttr& attribute) { return attribute.NameEquals(localName); });
}

CAttr* CElement::GetAttributeNodeNS(const CUri* ns, std::u16string_view localName) const {
  return FindAttribute(*this, [&](const CAttr& attribute) {
    // Namespaces are compared by text, so a CUri from another pool matches too.
    return TextOf(attribute.GetNamespace()) == TextOf(ns) && attribute.NameEquals(localName);
  });
}

bool CElement::HasForeignAttribute(std::span<const CUri* const> known) const {
  return FindAttribute(*this, [&](const CAttr& attribute) {
    const CUri* ns = attribute.GetNamespace();
    // Compares pointers, so the known URIs must be the objects that GetNamespace returns. An
    // attribute without a namespace is not foreign.
    return ns && std::ranges::find(known, ns) == known.end();
  });
}

void CElement::SetAttribute(std::u16string_view name, std::u16string_view value) {
  const size_t colon = name.find(u':');
  const bool hasPrefix = colon != std::u16string_view::npos && colon != 0;
  const CNamespaceDecl* declaration = hasPrefix ? FindNamespaceDecl(name.substr(0, colon)) : nullptr;
  // "xml:lang" splits at 3 into "xml" and "lang". Without a declaration for the prefix, the whole
  // name, colon included, becomes the local name.
  SetAttributeNS(declaration, declaration ? name.substr(colon + 1) : name, value);
}

void CElement::SetAttributeNS(const CNamespaceDecl* declaration, std::u16string_view localName,
                              std::u16string_view value) {
  if (!IsValid()) return;
  CNode* attribute = GetAttributeNodeNS(declaration ? declaration->GetUri() : nullptr, localName);
  if (!attribute) {
    xmlAttr* created = CallLibrary(GetParentContext(),
                                   [&] { return xmlNewNsProp(GetHandle(), nullptr, CXmlText(localName), nullptr); });
    attribute = Wrap(AsNode(Allocated(created)));
  }
  // An attribute found above may hang on another declaration of the same URI, so its prefix can
  // change here.
  attribute->SetNamespace(declaration);
  attribute->SetTextContent(value);
}

CNamespaceDecl* CElement::AddNamespaceDecl(const CUri* ns, std::u16string_view prefix) {
  if (!IsValid() || !ns || prefix == u"xml" || prefix == u"xmlns") return nullptr;
  CDocument& document = *GetOwnerDocument();
  // xmlNewNs gives null when this element already declares the prefix.
  CNamespaceDecl* declaration = document.Wrap(CallLibrary(GetParentContext(), [&] {
    return xmlNewNs(GetHandle(), CXmlText(ToHref(ns->GetText())), CXmlText(prefix).OrNull());
  }));
  // The pool's own object is kept because HasNamespace compares pointers.
  if (declaration) declaration->m_uri = document.GetUriPool().Intern(ns);
  return declaration;
}

CNamespaceDecl* CElement::FindNamespaceDecl(std::u16string_view prefix) const {
  if (!IsValid()) return nullptr;
  // The search climbs from this element through its ancestors, and the nearest declaration wins. A
  // null prefix asks for the default namespace.
  return GetOwnerDocument()->Wrap(CallLibrary(
      GetParentContext(), [&] { return xmlSearchNs(GetHandle()->doc, GetHandle(), CXmlText(prefix).OrNull()); }));
}

}  // namespace XML
