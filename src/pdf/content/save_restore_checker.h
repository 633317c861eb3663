// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "pdf/content/parser/content_parser.h"

namespace PDF {

class CPage;

// Prepares a page for content that is to be drawn over it.
class CContentqQChecker final : public CContentParser {
 public:
  // Balances the page's q and Q operators with additional content streams, which are written at once. Returns whether
  // the content changes the graphics state outside of any such pair.
  static bool CheckPage(CDocument& document, const CPage& page);

 private:
  using CContentParser::CContentParser;

  void MarkStateChange() { m_changed = m_changed || GetSavedStates().empty(); }
  void CheckColorSpace(std::string_view name);
  void CheckColor(const DOC::CColor& color, TPatternName pattern);

  void RestoreGraphicsState() override;
  void ConcatMatrix(const CTransformMatrix&) override { MarkStateChange(); }
  void SetLineWidth(double) override { MarkStateChange(); }
  void SetLineCap(int) override { MarkStateChange(); }
  void SetLineJoin(int) override { MarkStateChange(); }
  void SetMiterLimit(double) override { MarkStateChange(); }
  void SetDash(std::span<const double>, double) override { MarkStateChange(); }
  void SetRenderingIntent(std::string_view) override { MarkStateChange(); }
  void SetFlatness(double) override { MarkStateChange(); }
  void SetExtGState(std::string_view) override { MarkStateChange(); }
  void Clip() override { MarkStateChange(); }
  void SetCharSpacing(double) override { MarkStateChange(); }
  void SetWordSpacing(double) override { MarkStateChange(); }
  void SetHorizontalScaling(double) override { MarkStateChange(); }
  void SetFont(std::string_view, double) override { MarkStateChange(); }
  void SetTextRenderingMode(int) override { MarkStateChange(); }
  void SetTextRise(double) override { MarkStateChange(); }
  void SetStrokeColorSpace(std::string_view name) override;
  void SetFillColorSpace(std::string_view name) override;
  void SetStrokeColor(const DOC::CColor& color, TPatternName pattern) override { CheckColor(color, pattern); }
  void SetFillColor(const DOC::CColor& color, TPatternName pattern) override { CheckColor(color, pattern); }
  void DoXObject(std::string_view) override {}
  void ShowString(std::string_view) override {}
  void BeginMarkedContent(std::string_view, TOperands) override {}
  void EndMarkedContent() override {}

  bool m_changed = false;
  uint64_t m_unmatchedRestores = 0;
};

}  // namespace PDF
