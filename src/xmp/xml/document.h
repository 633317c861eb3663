// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <unordered_map>
#include <vector>

#include "xmp/xml/node.h"

namespace XML {

struct SParseOptions {
  const CUri* baseUri = nullptr;
  // Keep the text nodes that hold nothing but white space.
  bool keepBlanks = true;
  // The stream was converted to UTF-8, so the encoding that its XML declaration names no longer applies.
  bool ignoreDeclaredEncoding = false;
};

// An XML document and the owner of all its nodes. Without a URI pool it makes its own.
class CDocument : public CNode {
 public:
  // An empty document.
  CDocument(CUriPool* uris, ZEB::IErrorContext* context);
  // Parses the stream from its current position; the document is not valid when that fails. Entity declarations
  // and elements nested more than 256 deep are refused.
  CDocument(const ZEB::CStreamPtr& stream, const SParseOptions& options, CUriPool* uris, ZEB::IErrorContext* context);
  ~CDocument() override;

  uint32_t Accept(IVisitor& visitor) override { return visitor.VisitDocument(*this); }
  ZEB::IErrorContext* GetParentContext() const override { return m_context; }

  CElement* GetDocumentElement() const { return GetFirstChildElement(); }

  // New nodes that are not attached yet.
  CElement* CreateElement(const CNamespaceDecl* declaration, std::u16string_view localName);
  CProcessingInstruction* CreateProcessingInstruction(std::u16string_view target, std::u16string_view data);
  CDocumentFragment* CreateDocumentFragment();

  const CUri* GetNamespaceObject(std::u16string_view text) { return m_uris->Get(text); }
  CUriPool& GetUriPool() const { return *m_uris; }
  void SetUriPool(CUriPool* uris);

 private:
  friend class CAttr;
  friend class CElement;
  friend class CNode;

  CNode* Wrap(_xmlNode* node);
  // Wraps a node just made, or frees it where that fails.
  CNode* WrapNew(_xmlNode* node);
  CNamespaceDecl* Wrap(_xmlNs* declaration);
  // Invalidates a node that libxml2 is about to free.
  void Forget(CNode& node);

  // The position of an element among its siblings of the same name, counted from 1; 0 when it has none.
  size_t GetSiblingIndex(const _xmlNode* element);
  void OnTreeChanged();

  ZEB::CObjectPtr<CUriPool> m_uris;
  ZEB::IErrorContext* m_context;
  // The host may have its own use for the nodes' private pointers, so wrappers are found through these.
  std::unordered_map<const _xmlNode*, ZEB::CObjectPtr<CNode>> m_nodes;
  std::unordered_map<const _xmlNs*, ZEB::CObjectPtr<CNamespaceDecl>> m_declarations;
  // Callers may still point to these.
  std::vector<ZEB::CObjectPtr<CNode>> m_forgotten;
  std::unordered_map<const _xmlNode*, size_t> m_siblingIndices;
};

}  // namespace XML
