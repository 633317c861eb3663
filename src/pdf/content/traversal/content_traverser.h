// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "pdf/content/parser/content_parser.h"

namespace PDF {

class CDocTraverser;

// A content parser that hands each resource which an operator names to the document traverser, before it executes the
// operator.
class CContentTraverser : public CContentParser {
 public:
  CContentTraverser(CDocTraverser& traverser, const ZEB::CStreamPtr& content, const CRect& box = {}, int rotation = 0);

  CDocTraverser& GetTraverser() const { return m_traverser; }

  void SetExtGState(std::string_view name) override;
  void SetStrokeColorSpace(std::string_view name) override;
  void SetFillColorSpace(std::string_view name) override;
  void SetStrokeColor(const DOC::CColor& color, TPatternName pattern) override;
  void SetFillColor(const DOC::CColor& color, TPatternName pattern) override;
  void PaintShading(std::string_view name) override;
  void DoXObject(std::string_view name) override;
  void SetFont(std::string_view name, double size) override;

 private:
  void Visit(std::string_view category, std::string_view name, bool (CDocTraverser::*hook)(const CObjectPtr&));

  CDocTraverser& m_traverser;
};

}  // namespace PDF
