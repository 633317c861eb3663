// SPDX-License-Identifier: Apache-2.0
#include "xmp/xml/traverser.h"

#include "xmp/xml/document.h"

namespace XML {

// Walks depth first and lets a visit end it early: a nonzero result loses one at each level it
// passes, so 1 skips the remaining siblings and 2 the parent's too.
uint32_t CTraverser::VisitElement(CElement& element) {
  for (CAttr* attribute = element.GetFirstAttribute(); attribute; attribute = attribute->GetNextAttribute()) {
    // A 1 from an attribute skips the element's children too.
    if (const uint32_t levels = attribute->Accept(*this)) return levels - 1;
  }
  return VisitChildren(element);
}

uint32_t CTraverser::VisitDocument(CDocument& document) { return VisitChildren(document); }

uint32_t CTraverser::VisitChildren(CNode& node) {
  for (CNode* child = node.GetFirstChild(); child; child = child->GetNextSibling()) {
    if (const uint32_t levels = child->Accept(*this)) return levels - 1;
  }
  return 0;
}

}  // namespace XML
