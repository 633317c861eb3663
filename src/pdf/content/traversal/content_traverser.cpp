// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/traversal/content_traverser.h"

#include "pdf/content/traversal/doc_traverser.h"

namespace PDF {

// Shows the document traverser the resources that content uses while the base class executes it.
// Each override looks its name up through Visit, which calls a hook of the traverser, and then
// hands the operator to CContentParser; PaintShading ends with the hook. The findings about forms
// come from the traverser, so its parsers share one set of them.
CContentTraverser::CContentTraverser(CDocTraverser& traverser, const ZEB::CStreamPtr& content, const CRect& box,
                                     int rotation)
    : CContentParser(traverser.GetDocument(), content, box, rotation), m_traverser(traverser) {
  SetFormFindings(traverser.GetFormFindings());
}

// A name that the resources lack is passed over here. The hook's result is dropped, so a refusal
// does not stop the parse.
void CContentTraverser::Visit(std::string_view category, std::string_view name,
                              bool (CDocTraverser::*hook)(const CObjectPtr&)) {
  if (const CObjectPtr resource = GetResources().Lookup(category, name)) (m_traverser.*hook)(resource);
}

void CContentTraverser::SetExtGState(std::string_view name) {
  Visit("ExtGState", name, &CDocTraverser::OnExtGState);
  CContentParser::SetExtGState(name);
}

void CContentTraverser::SetStrokeColorSpace(std::string_view name) {
  Visit("ColorSpace", name, &CDocTraverser::OnColorSpace);
  CContentParser::SetStrokeColorSpace(name);
}

void CContentTraverser::SetFillColorSpace(std::string_view name) {
  Visit("ColorSpace", name, &CDocTraverser::OnColorSpace);
  CContentParser::SetFillColorSpace(name);
}

void CContentTraverser::SetStrokeColor(const DOC::CColor& color, TPatternName pattern) {
  // A color without a pattern names no resource.
  if (pattern) Visit("Pattern", *pattern, &CDocTraverser::OnPattern);
  CContentParser::SetStrokeColor(color, pattern);
}

void CContentTraverser::SetFillColor(const DOC::CColor& color, TPatternName pattern) {
  if (pattern) Visit("Pattern", *pattern, &CDocTraverser::OnPattern);
  CContentParser::SetFillColor(color, pattern);
}

void CContentTraverser::PaintShading(std::string_view name) { Visit("Shading", name, &CDocTraverser::OnShading); }

void CContentTraverser::DoXObject(std::string_view name) {
  // The hook runs before the base class tests optional content, so it also sees an XObject that is
  // then not drawn.
  Visit("XObject", name, &CDocTraverser::OnXObject);
  CContentParser::DoXObject(name);
}

void CContentTraverser::SetFont(std::string_view name, double size) {
  Visit("Font", name, &CDocTraverser::OnFont);
  CContentParser::SetFont(name, size);
}

}  // namespace PDF
