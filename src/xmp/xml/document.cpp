// SPDX-License-Identifier: Apache-2.0
#include "xmp/xml/document.h"

#include "xmp/xml/libxml.h"
#include "xmp/xml/parser.h"

namespace XML {
namespace {

// Puts wrapper objects around the nodes of a libxml2 tree and manages the lifetime of both. A
// wrapper is made when its node is first asked for and stored under the node's address, so later
// requests return the same object. Its class follows the node's type, which the casts in the
// creating methods rely on. Because callers may still hold a wrapper, its pointer is cleared when
// the node goes away.
ZEB::CObjectPtr<CNode> CreateWrapper(CDocument* document, xmlNode* node) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
      return ZEB::MakeObject<CElement>(document, node);
    case XML_ATTRIBUTE_NODE:
      return ZEB::MakeObject<CAttr>(document, node);
    case XML_TEXT_NODE:
      return ZEB::MakeObject<CText>(document, node);
    case XML_CDATA_SECTION_NODE:
      return ZEB::MakeObject<CCData>(document, node);
    case XML_PI_NODE:
      return ZEB::MakeObject<CProcessingInstruction>(document, node);
    case XML_COMMENT_NODE:
      return ZEB::MakeObject<CComment>(document, node);
    case XML_DOCUMENT_FRAG_NODE:
      return ZEB::MakeObject<CDocumentFragment>(document, node);
    default:
      return ZEB::MakeObject<CNode>(document, node);
  }
}

}  // namespace

CDocument::CDocument(CUriPool* uris, ZEB::IErrorContext* context) : CNode(this, nullptr), m_context(context) {
  // Comes first because it also calls AttachLibrary, ahead of the first use of libxml2.
  SetUriPool(uris);
  m_node = AsNode(Allocated(CallLibrary(context, [] { return xmlNewDoc(CXmlText(u"1.0")); })));
}

CDocument::CDocument(const ZEB::CStreamPtr& stream, const SParseOptions& options, CUriPool* uris,
                     ZEB::IErrorContext* context)
    : CNode(this, nullptr), m_context(context) {
  SetUriPool(uris);
  if (stream) m_node = AsNode(ParseTree(*stream, options, *this));
}

CDocument::~CDocument() {
  // A node without a parent always has a wrapper: it was created or removed through one.
  for (const auto& [node, wrapper] : m_nodes) {
    // A node with a parent is freed along with it, so its wrapper just lets go. This needs a pass
    // of its own: freeing a detached node frees its descendants too, and their parent could then
    // no longer be read.
    if (node->parent) wrapper->m_node = nullptr;
  }
  for (const auto& [node, wrapper] : m_nodes) {
    if (wrapper->m_node) xmlFreeNode(std::exchange(wrapper->m_node, nullptr));
  }
  for (const auto& [declaration, wrapper] : m_declarations) wrapper->m_declaration = nullptr;
  // Goes last, since xmlFreeNode consults the document's dictionary to tell which strings a node
  // owns.
  if (m_node) xmlFreeDoc(m_node->doc);
}

CElement* CDocument::CreateElement(const CNamespaceDecl* declaration, std::u16string_view localName) {
  if (!IsValid()) return nullptr;
  xmlNs* ns = declaration ? declaration->m_declaration : nullptr;
  xmlNode* node = CallLibrary(m_context, [&] { return xmlNewDocNode(m_node->doc, ns, CXmlText(localName), nullptr); });
  return static_cast<CElement*>(WrapNew(Allocated(node)));
}

CProcessingInstruction* CDocument::CreateProcessingInstruction(std::u16string_view target, std::u16string_view data) {
  if (!IsValid()) return nullptr;
  xmlNode* node =
      Allocated(CallLibrary(m_context, [&] { return xmlNewDocPI(m_node->doc, CXmlText(target), CXmlText(data)); }));
  return static_cast<CProcessingInstruction*>(WrapNew(node));
}

CDocumentFragment* CDocument::CreateDocumentFragment() {
  if (!IsValid()) return nullptr;
  xmlNode* node = CallLibrary(m_context, [this] { return xmlNewDocFragment(m_node->doc); });
  return static_cast<CDocumentFragment*>(WrapNew(Allocated(node)));
}

void CDocument::SetUriPool(CUriPool* uris) {
  AttachLibrary();
  ZEB::CObjectPtr<CUriPool> pool = PoolOrNew(uris);
  // Wrapped declarations point to URIs of the old pool, so they move to the new one while the old
  // one is still held.
  for (const auto& [declaration, wrapper] : m_declarations) wrapper->m_uri = pool->Intern(wrapper->m_uri);
  m_uris = std::move(pool);
}

CNode* CDocument::Wrap(xmlNode* node) {
  if (!node) return nullptr;
  // The document is its own wrapper and never enters m_nodes, which keeps its node out of the
  // destructor's loops.
  if (node == m_node) return this;
  auto found = m_nodes.find(node);
  if (found == m_nodes.end()) found = m_nodes.emplace(node, CreateWrapper(this, node)).first;
  return found->second.Get();
}

// A node just made belongs to no tree: where its wrapper cannot be made, nothing else would free it.
CNode* CDocument::WrapNew(xmlNode* node) {
  try {
    return Wrap(node);
  } catch (...) {
    xmlFreeNode(node);
    throw;
  }
}

CNamespaceDecl* CDocument::Wrap(xmlNs* declaration) {
  if (!declaration) return nullptr;
  auto found = m_declarations.find(declaration);
  if (found == m_declarations.end()) {
    const CUri* uri = m_uris->Get(FromHref(ToWide(declaration->href)));
    found = m_declarations.emplace(declaration, ZEB::MakeObject<CNamespaceDecl>(declaration, uri)).first;
  }
  return found->second.Get();
}

void CDocument::Forget(CNode& node) {
  // Takes hold of the wrapper before the map drops it. The map entry must go as well, because
  // libxml2 may reuse the address for another node.
  m_forgotten.emplace_back(&node);
  m_nodes.erase(std::exchange(node.m_node, nullptr));
}

// Numbers all children of the parent in one walk and caches the result, so the element must have a
// parent. Children a, b, a get 1, 0 and 2.
size_t CDocument::GetSiblingIndex(const xmlNode* element) {
  if (!m_siblingIndices.contains(element)) {
    std::unordered_map<std::u16string, std::vector<const xmlNode*>> namesakes;
    for (CElement* child = Wrap(element->parent)->GetFirstChildElement(); child;
         child = child->GetNextSiblingElement()) {
      namesakes[child->GetQualifiedName()].push_back(child->m_node);
    }
    for (const auto& [name, nodes] : namesakes) {
      for (size_t i = 0; i < nodes.size(); ++i) m_siblingIndices[nodes[i]] = nodes.size() > 1 ? i + 1 : 0;
    }
  }
  return m_siblingIndices[element];
}

void CDocument::OnTreeChanged() {
  // One insertion or removal can shift the numbers of other siblings, and the keys are bare node
  // addresses, so everything is dropped and counted again on demand.
  if (!m_siblingIndices.empty()) m_siblingIndices.clear();
}

}  // namespace XML
