// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "xmp/xml/node.h"

namespace XML {

// Walks a document in document order, the attributes of an element before its children. A derived walker overrides
// the visits it cares about and calls the ones here to descend.
class CTraverser : public IVisitor {
 public:
  uint32_t VisitComment(CComment& comment) override { return VisitChildren(comment); }
  uint32_t VisitCData(CCData& section) override { return VisitChildren(section); }
  uint32_t VisitText(CText& text) override { return VisitChildren(text); }
  uint32_t VisitProcessingInstruction(CProcessingInstruction& instruction) override {
    return VisitChildren(instruction);
  }
  uint32_t VisitElement(CElement& element) override;
  uint32_t VisitDocumentFragment(CDocumentFragment& fragment) override { return VisitChildren(fragment); }
  uint32_t VisitDocument(CDocument& document) override;
  uint32_t VisitAttribute(CAttr& attribute) override { return VisitChildren(attribute); }
  uint32_t VisitNode(CNode& node) override { return VisitChildren(node); }

  uint32_t VisitChildren(CNode& node);
};

}  // namespace XML
