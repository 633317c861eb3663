// SPDX-License-Identifier: Apache-2.0
#include "xmp/xml/node.h"

#include <libxml/xmlIO.h>

#include <exception>

#include "base/bytes.h"
#include "base/format.h"
#include "base/scan.h"
#include "xmp/error_path.h"
#include "xmp/xml/document.h"
#include "xmp/xml/libxml.h"

namespace XML {
namespace {

// Navigates, reads, edits and saves a libxml2 tree through wrappers, which the document supplies
// for the raw pointers followed here. Work that libxml2 does on content runs inside CallLibrary,
// with the parent as context for its messages. Unlinking a node or changing its namespace is
// announced to the document with OnTreeChanged. An error reported on a node gets that node's path
// segment and then goes on to the parent context.
bool CanHaveNamespace(const xmlNode* node) {
  return node && (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE);
}

// The first element from `node` on that matches.
CElement* FindElement(CNode* node, auto matches) {
  // The start itself is a candidate, so searches among later siblings pass GetNextSibling. A null
  // start gives null.
  for (; node; node = node->GetNextSibling()) {
    if (node->GetNodeType() == TNodeType::eElement && matches(*node)) return static_cast<CElement*>(node);
  }
  return nullptr;
}

auto Any() {
  return [](const CNode&) { return true; };
}

auto Named(const CUri* ns) {
  return [ns](const CNode& node) { return node.HasNamespace(ns); };
}

auto Named(const CUri* ns, std::u16string_view localName) {
  // The copy holds only a view of the name, so the predicate must not outlive the caller's text.
  return [=](const CNode& node) { return node.HasNamespace(ns) && node.NameEquals(localName); };
}

// Takes libxml2's output. It never tells libxml2 of a failure, which would print it.
struct SOutput {
  static int Write(void* self, const char* data, int size) noexcept {
    SOutput& output = *static_cast<SOutput*>(self);
    try {
      // After the first failure the remaining output is dropped without touching the stream.
      output.failed = output.failed || !output.stream.WriteAll(ZEB::AsBytes({data, static_cast<size_t>(size)}));
    } catch (...) {
      output.failed = true;
      output.exception = std::current_exception();
    }
    // Claims that all bytes were taken, whatever happened; Save reads `failed` instead.
    return size;
  }

  ZEB::IByteStream& stream;
  bool failed = false;
  std::exception_ptr exception;
};

}  // namespace

std::u16string CNamespaceDecl::GetPrefix() const { return ToWide(IsValid() ? m_declaration->prefix : nullptr); }

CNode* CNode::Wrap(xmlNode* node) const { return m_document->Wrap(node); }

TNodeType CNode::GetNodeType() const {
  // The cast needs TNodeType to keep the numbering of xmlElementType, from 1 for an element to 12
  // for a notation. Types beyond that have no counterpart and become eNone.
  return IsValid() && m_node->type <= XML_NOTATION_NODE ? static_cast<TNodeType>(m_node->type) : TNodeType::eNone;
}

CNode* CNode::GetParentNode() const { return IsValid() ? Wrap(m_node->parent) : nullptr; }
CNode* CNode::GetFirstChild() const { return IsValid() ? Wrap(m_node->children) : nullptr; }
CNode* CNode::GetNextSibling() const { return IsValid() ? Wrap(m_node->next) : nullptr; }

CElement* CNode::GetFirstChildElement() const { return FindElement(GetFirstChild(), Any()); }
CElement* CNode::GetFirstChildElement(const CUri* ns) const { return FindElement(GetFirstChild(), Named(ns)); }
CElement* CNode::GetFirstChildElement(const CUri* ns, std::u16string_view localName) const {
  return FindElement(GetFirstChild(), Named(ns, localName));
}

CElement* CNode::GetNextSiblingElement() const { return FindElement(GetNextSibling(), Any()); }
CElement* CNode::GetNextSiblingElement(const CUri* ns) const { return FindElement(GetNextSibling(), Named(ns)); }
CElement* CNode::GetNextSiblingElement(const CUri* ns, std::u16string_view localName) const {
  return FindElement(GetNextSibling(), Named(ns, localName));
}

std::u16string CNode::GetNodeName() const { return ToWide(IsValid() ? m_node->name : nullptr); }

std::u16string CNode::GetQualifiedName() const {
  switch (GetNodeType()) {
    case TNodeType::eText:
      return u"#text";
    case TNodeType::eCData:
      return u"#cdata-section";
    case TNodeType::eComment:
      return u"#comment";
    case TNodeType::eDocument:
      return u"#document";
    case TNodeType::eDocumentFragment:
      return u"#document-fragment";
    // Only elements and attributes can have a prefix, so a processing instruction gives its bare
    // target.
    default:
      const std::u16string prefix = GetPrefix();
      return prefix.empty() ? GetNodeName() : prefix + u':' + GetNodeName();
  }
}

std::u16string CNode::GetPrefix() const {
  // Other types may not be read this way: a document has different fields where a node has `ns`.
  // CanHaveNamespace also turns away the null handle of an invalid node.
  return ToWide(CanHaveNamespace(m_node) && m_node->ns ? m_node->ns->prefix : nullptr);
}

std::u16string CNode::GetNodeValue() const {
  switch (GetNodeType()) {
    case TNodeType::eAttribute:
    case TNodeType::eText:
    case TNodeType::eCData:
    case TNodeType::eProcessingInstruction:
    case TNodeType::eComment:
      return GetTextContent();
    default:
      return {};
  }
}

std::u16string CNode::GetTextContent() const {
  // For a document, xmlNodeGetContent would collect the text of the whole tree.
  if (!IsValid() || m_node->type == XML_DOCUMENT_NODE) return {};
  // TakeText runs inside the call, so the text is already freed if CallLibrary throws afterwards.
  return CallLibrary(GetParentContext(), [this] { return TakeText(xmlNodeGetContent(m_node)); });
}

std::u16string CNode::GetLanguage() const {
  if (!IsValid()) return {};
  return CallLibrary(GetParentContext(), [this] { return TakeText(xmlNodeGetLang(m_node)); });
}

std::optional<int32_t> CNode::GetTextAsInt() const {
  int32_t value = 0;
  // The result is the number of values read, so "12px" gives 12 and "px" gives nothing.
  if (ZEB::ScanW(GetTextContent(), u"%d", &value) != 1) return std::nullopt;
  return value;
}

const CUri* CNode::GetTextAsUri() const {
  return IsValid() && m_node->type != XML_DOCUMENT_NODE ? m_document->GetNamespaceObject(GetTextContent()) : nullptr;
}

const CUri* CNode::GetBaseUri() const {
  if (!IsValid()) return nullptr;
  bool hasBase = false;
  const std::u16string base = CallLibrary(GetParentContext(), [&] {
    xmlChar* text = xmlNodeGetBase(m_node->doc, m_node);
    // Noted separately, because TakeText answers an empty text both for no base and for an empty
    // one.
    hasBase = text != nullptr;
    return TakeText(text);
  });
  return hasBase ? m_document->GetNamespaceObject(base) : nullptr;
}

CNamespaceDecl* CNode::GetNamespaceDecl() const {
  return CanHaveNamespace(m_node) ? m_document->Wrap(m_node->ns) : nullptr;
}

const CUri* CNode::GetNamespace() const {
  const CNamespaceDecl* declaration = GetNamespaceDecl();
  return declaration ? declaration->GetUri() : nullptr;
}

void CNode::SetNamespace(const CNamespaceDecl* declaration) {
  if (!CanHaveNamespace(m_node)) return;
  // xmlSetNs stores the pointer without checking scope, so the declaration must belong to this
  // element or an ancestor. Null takes the namespace away.
  xmlSetNs(m_node, declaration ? declaration->m_declaration : nullptr);
  m_document->OnTreeChanged();
}

void CNode::SetTextContent(std::u16string_view text) {
  switch (GetNodeType()) {
    // The old children are unlinked and not freed, so wrappers around them stay valid.
    // xmlNodeSetContent would free them, and would also read entity references in the text, which
    // xmlNewDocText takes literally.
    case TNodeType::eElement:
    case TNodeType::eAttribute:
    case TNodeType::eDocumentFragment:
      while (CNode* child = GetFirstChild()) RemoveChild(child);
      // An empty text leaves no child at all, rather than an empty text node.
      if (!text.empty()) {
        CallLibrary(GetParentContext(),
                    [&] { xmlAddChild(m_node, Allocated(xmlNewDocText(m_node->doc, CXmlText(text)))); });
      }
      break;
    case TNodeType::eText:
    case TNodeType::eCData:
    case TNodeType::eProcessingInstruction:
    case TNodeType::eComment:
      CallLibrary(GetParentContext(), [&] { xmlNodeSetContent(m_node, CXmlText(text)); });
      break;
    default:
      break;
  }
}

void CNode::SetLanguage(std::u16string_view language) {
  // Nodes other than elements are left alone. SetAttribute resolves the prefix to the built-in
  // "xml" declaration.
  if (auto* element = dynamic_cast<CElement*>(this)) element->SetAttribute(u"xml:lang", language);
}

bool CNode::CanAdopt(const CNode& child) const {
  const TNodeType type = GetNodeType();
  if (type != TNodeType::eElement && type != TNodeType::eDocument && type != TNodeType::eDocumentFragment) return false;
  // An invalid child has no owner document and is refused here, like one from another document.
  if (child.GetOwnerDocument() != m_document || &child == m_document) return false;
  if (child.GetNodeType() == TNodeType::eAttribute || child.GetNodeType() == TNodeType::eNone) return false;
  // The walk starts at this node itself, so neither it nor one of its ancestors can become its
  // child, which would close a cycle.
  for (const xmlNode* ancestor = m_node; ancestor; ancestor = ancestor->parent) {
    if (ancestor == child.m_node) return false;
  }
  return true;
}

CNode* CNode::AppendChild(CNode* child) {
  if (!child || !CanAdopt(*child)) return nullptr;
  // Each append unlinks the fragment's first child, which moves the loop on and leaves the
  // fragment empty.
  if (child->GetNodeType() == TNodeType::eDocumentFragment) {
    while (CNode* next = child->GetFirstChild()) AppendChild(next);
    return nullptr;
  }
  xmlNode* node = child->m_node;
  // Has to precede the look at `last`: the child may be the last child already, and the node
  // before it is then the one that counts.
  xmlUnlinkNode(node);
  m_document->OnTreeChanged();
  const bool isMerged = node->type == XML_TEXT_NODE && m_node->last && m_node->last->type == XML_TEXT_NODE;
  // xmlAddChild appends the content to the last text node and frees the added one. The child's
  // wrapper must let go before that, or it would point to freed memory. With "a" last and "b"
  // added, the result is the wrapper of the node that now holds "ab".
  if (isMerged) m_document->Forget(*child);
  return Wrap(CallLibrary(GetParentContext(), [&] { return xmlAddChild(m_node, node); }));
}

CNode* CNode::RemoveChild(CNode* child) {
  // An attribute passes as well, since its parent is the element that carries it. The removed node
  // remains the document's and can be appended again.
  if (!child || child->GetParentNode() != this || child->GetNodeType() == TNodeType::eNone) return nullptr;
  xmlUnlinkNode(child->m_node);
  m_document->OnTreeChanged();
  return child;
}

CElement* CNode::AppendChildElement(std::u16string_view localName) {
  return AppendChildElement(GetNamespaceDecl(), localName);
}

CElement* CNode::AppendChildElement(const CNamespaceDecl* declaration, std::u16string_view localName) {
  // On a node that cannot have children AppendChild refuses, so the result is null and the new
  // element stays unattached.
  return IsValid() ? static_cast<CElement*>(AppendChild(m_document->CreateElement(declaration, localName))) : nullptr;
}

bool CNode::Save(const ZEB::CStreamPtr& stream) const {
  if (!IsValid() || !stream) return false;
  constexpr int kIndented = 1;
  SOutput output{*stream};
  const bool isFlushed = CallLibrary(GetParentContext(), [&] {
    xmlOutputBuffer* buffer = Allocated(xmlOutputBufferCreateIO(SOutput::Write, nullptr, &output, nullptr));
    xmlNodeDumpOutput(buffer, m_node->doc, m_node, 0, kIndented, "utf-8");
    // Closing writes out what is still buffered and frees the buffer, so the result is known only
    // now.
    return xmlOutputBufferClose(buffer) >= 0;
  });
  // Rethrown only here, where no frame of libxml2 is left on the stack.
  if (output.exception) std::rethrow_exception(output.exception);
  // Both are needed, as Write hides a failure of the stream from libxml2.
  return isFlushed && !output.failed;
}

ZEB::CErrorHandler* CNode::OnGetErrorHandler() { return ZEB::GetErrorHandler(GetParentContext()); }

void CNode::OnReportError(ZEB::CContextError& error) {
  // The own segment comes first because segments are put in front of the path, so the inner ones
  // must be there before the outer ones.
  OnAddContextInfo(error);
  ZEB::CBasicErrorContext(GetParentContext()).OnReportError(error);
}

void CNode::OnReport(uint32_t code, ZEB::TFormatArgs args) { ZEB::ReportMessageV(GetParentContext(), code, args); }

void CNode::OnAddContextInfo(ZEB::CContextError& error) {
  const CNode* parent = GetParentNode();
  // A node that is unattached, or directly in a fragment, has no place in the document and adds
  // nothing.
  if (parent && (parent == m_document || parent->GetNodeType() == TNodeType::eElement)) {
    XMP::PrependPathSegment(error, "XPath", GetPathSegment());
  }
}

std::u16string CNode::GetPathSegment() const {
  // There is one root element, so it needs no index: "/rdf:RDF".
  if (GetParentNode() == m_document) return u'/' + GetQualifiedName();
  if (GetNodeType() == TNodeType::eAttribute) return u'@' + GetQualifiedName();
  if (GetNodeType() != TNodeType::eElement) return {};
  const size_t index = m_document->GetSiblingIndex(m_node);
  // Index 0 stands for no index and leaves the plain name; index 2 gives "rdf:li[2]".
  return index ? ZEB::FormatW(u"%s[%u]", GetQualifiedName(), index) : GetQualifiedName();
}

}  // namespace XML
