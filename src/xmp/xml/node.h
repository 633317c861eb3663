// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error_context.h"
#include "base/object.h"
#include "streams/stream.h"
#include "xmp/xml/uri.h"

struct _xmlNode;
struct _xmlNs;

namespace XML {

class CAttr;
class CCData;
class CComment;
class CDocument;
class CDocumentFragment;
class CElement;
class CNode;
class CProcessingInstruction;
class CText;

// The node types of the DOM.
enum class TNodeType {
  eNone,
  eElement,
  eAttribute,
  eText,
  eCData,
  eEntityReference,
  eEntity,
  eProcessingInstruction,
  eComment,
  eDocument,
  eDocumentType,
  eDocumentFragment,
  eNotation,
};

// Each visit answers 0 to go on, or the number of sibling lists to leave, the node's own first.
class IVisitor {
 public:
  virtual ~IVisitor() = default;
  virtual uint32_t VisitComment(CComment& comment) = 0;
  virtual uint32_t VisitCData(CCData& section) = 0;
  virtual uint32_t VisitText(CText& text) = 0;
  virtual uint32_t VisitProcessingInstruction(CProcessingInstruction& instruction) = 0;
  virtual uint32_t VisitElement(CElement& element) = 0;
  virtual uint32_t VisitDocumentFragment(CDocumentFragment& fragment) = 0;
  virtual uint32_t VisitDocument(CDocument& document) = 0;
  virtual uint32_t VisitAttribute(CAttr& attribute) = 0;
  virtual uint32_t VisitNode(CNode& node) = 0;
};

// A namespace declaration: a prefix bound to a URI on one element. Owned like a node.
class CNamespaceDecl : public ZEB::CObject {
 public:
  CNamespaceDecl(_xmlNs* declaration, const CUri* uri) : m_declaration(declaration), m_uri(uri) {}

  bool IsValid() const override { return m_declaration != nullptr; }

  const CUri* GetUri() const { return IsValid() ? m_uri : nullptr; }
  std::u16string_view GetHref() const { return TextOf(GetUri()); }
  // Empty for the default namespace.
  std::u16string GetPrefix() const;

 private:
  friend class CDocument;
  friend class CElement;
  friend class CNode;

  _xmlNs* m_declaration;
  const CUri* m_uri;
};

// A node of an XML document: a wrapper, made on first use, around a node of libxml2's tree.
//
// The document owns all its nodes, attached or not, so the pointers returned here are good for as long as it lives.
// A node that is held in a ZEB::CObjectPtr beyond that, or that was merged into another, is no longer valid: all its
// operations do nothing and answer null, false or an empty text.
//
// Every node is an error context that adds its place in the document to an error, as the property "XPath".
class CNode : public ZEB::CObject, public ZEB::IErrorContext {
 public:
  CNode(CDocument* document, _xmlNode* node) : m_document(document), m_node(node) {}
  CNode(const CNode&) = delete;
  CNode& operator=(const CNode&) = delete;

  bool IsValid() const override { return m_node != nullptr; }
  virtual uint32_t Accept(IVisitor& visitor) { return visitor.VisitNode(*this); }

  TNodeType GetNodeType() const;
  CDocument* GetOwnerDocument() const { return IsValid() ? m_document : nullptr; }
  CNode* GetParentNode() const;
  CNode* GetFirstChild() const;
  CNode* GetNextSibling() const;

  // A null namespace matches the elements without one.
  CElement* GetFirstChildElement() const;
  CElement* GetFirstChildElement(const CUri* ns) const;
  CElement* GetFirstChildElement(const CUri* ns, std::u16string_view localName) const;
  CElement* GetNextSiblingElement() const;
  CElement* GetNextSiblingElement(const CUri* ns) const;
  CElement* GetNextSiblingElement(const CUri* ns, std::u16string_view localName) const;

  // The name without its prefix.
  std::u16string GetNodeName() const;
  // The DOM's node name: "rdf:Description", "#text", ...
  std::u16string GetQualifiedName() const;
  std::u16string GetPrefix() const;
  // The DOM's node value: the content of an attribute, a text, a comment or a processing instruction.
  std::u16string GetNodeValue() const;
  // The text of the node and of all its descendants; empty for a document.
  std::u16string GetTextContent() const;
  // The xml:lang in scope.
  std::u16string GetLanguage() const;

  bool NameEquals(std::u16string_view text) const { return IsValid() && GetNodeName() == text; }
  bool QualifiedNameEquals(std::u16string_view text) const { return IsValid() && GetQualifiedName() == text; }
  bool PrefixEquals(std::u16string_view text) const { return IsValid() && GetPrefix() == text; }
  bool TextContentEquals(std::u16string_view text) const { return IsValid() && GetTextContent() == text; }

  // The decimal number with which the text content begins.
  std::optional<int32_t> GetTextAsInt() const;
  const CUri* GetTextAsUri() const;
  // The xml:base in scope, else the URI of the document.
  const CUri* GetBaseUri() const;

  CNamespaceDecl* GetNamespaceDecl() const;
  const CUri* GetNamespace() const;
  bool HasNamespace(const CUri* ns) const { return GetNamespace() == ns; }
  void SetNamespace(const CNamespaceDecl* declaration);

  // The text is taken literally; a character that XML cannot carry becomes a blank.
  void SetTextContent(std::u16string_view text);
  void SetLanguage(std::u16string_view language);

  // Appends a node of the same document and returns it, or the text node into which it was merged.
  // Of a fragment the children are appended, and the result is null.
  CNode* AppendChild(CNode* child);
  CNode* RemoveChild(CNode* child);
  // The new element takes the namespace of this one.
  CElement* AppendChildElement(std::u16string_view localName);
  CElement* AppendChildElement(const CNamespaceDecl* declaration, std::u16string_view localName);

  // Writes the node as indented UTF-8. False when the stream does not take all of it.
  bool Save(const ZEB::CStreamPtr& stream) const;

  virtual ZEB::IErrorContext* GetParentContext() const { return GetParentNode(); }
  ZEB::CErrorHandler* OnGetErrorHandler() override;
  void OnReportError(ZEB::CContextError& error) override;
  void OnReport(uint32_t code, ZEB::TFormatArgs args) override;
  void OnAddContextInfo(ZEB::CContextError& error) override;

 protected:
  _xmlNode* GetHandle() const { return m_node; }
  CNode* Wrap(_xmlNode* node) const;

 private:
  friend class CDocument;

  bool CanAdopt(const CNode& child) const;
  std::u16string GetPathSegment() const;

  CDocument* m_document;
  _xmlNode* m_node;
};

// The base of the two kinds of node that can have a namespace.
class CNSNode : public CNode {
 public:
  using CNode::CNode;
};

class CAttr : public CNSNode {
 public:
  using CNSNode::CNSNode;
  uint32_t Accept(IVisitor& visitor) override { return visitor.VisitAttribute(*this); }

  CAttr* GetNextAttribute() const;
};

class CElement : public CNSNode {
 public:
  using CNSNode::CNSNode;
  uint32_t Accept(IVisitor& visitor) override { return visitor.VisitElement(*this); }

  CAttr* GetFirstAttribute() const;
  // The first attribute with this local name, whatever its namespace.
  CAttr* GetAttributeNode(std::u16string_view localName) const;
  CAttr* GetAttributeNodeNS(const CUri* ns, std::u16string_view localName) const;
  bool HasAttributeNS(const CUri* ns, std::u16string_view localName) const {
    return GetAttributeNodeNS(ns, localName) != nullptr;
  }
  // Whether an attribute has a namespace that is not among the known ones.
  bool HasForeignAttribute(std::span<const CUri* const> known) const;

  // A prefix in the name is resolved against the declarations in scope.
  void SetAttribute(std::u16string_view name, std::u16string_view value);
  void SetAttributeNS(const CNamespaceDecl* declaration, std::u16string_view localName, std::u16string_view value);

  // An empty prefix declares the default namespace. Null when the prefix is reserved or already declared here.
  CNamespaceDecl* AddNamespaceDecl(const CUri* ns, std::u16string_view prefix);
  // The declaration in scope that binds the prefix; "xml" is always bound.
  CNamespaceDecl* FindNamespaceDecl(std::u16string_view prefix) const;
};

class CText : public CNode {
 public:
  using CNode::CNode;
  uint32_t Accept(IVisitor& visitor) override { return visitor.VisitText(*this); }
};

class CCData : public CNode {
 public:
  using CNode::CNode;
  uint32_t Accept(IVisitor& visitor) override { return visitor.VisitCData(*this); }
};

class CProcessingInstruction : public CNode {
 public:
  using CNode::CNode;
  uint32_t Accept(IVisitor& visitor) override { return visitor.VisitProcessingInstruction(*this); }
};

class CComment : public CNode {
 public:
  using CNode::CNode;
  uint32_t Accept(IVisitor& visitor) override { return visitor.VisitComment(*this); }
};

class CDocumentFragment : public CNode {
 public:
  using CNode::CNode;
  uint32_t Accept(IVisitor& visitor) override { return visitor.VisitDocumentFragment(*this); }
};

}  // namespace XML
