// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string_view>
#include <unordered_map>

#include "pdf/content/generator/content_generator_ex.h"
#include "pdf/content/generator/generator_context.h"
#include "pdf/content/geometry/content_path.h"
#include "pdf/content/parser/content_parser.h"

namespace PDF {

class CObjectTraverser;

// Rewrites a content stream for another document, and copies the resources that it uses under their names. A name that
// the target has already keeps its meaning. XObjects, d0 and d1 are left to subclasses, and hidden optional content is
// copied like any other. Number checks are on.
class CContentCopier : public CContentParser {
 public:
  CContentCopier(CDocument& source, const ZEB::CStreamPtr& content, const CRect& box, int rotation, CDocument& target,
                 CObjectTraverser& objectCopier);

  // Closes each q that the content leaves open, and releases the output. False if the parse failed or output was lost.
  bool Copy(CParserContext* source, CGeneratorContext& target, const ZEB::CStreamPtr& output,
            TCompatibility compatibility = TCompatibility::Off);
  // Says that the content inherits its graphics state, so that values which equal the defaults are written too.
  void SetFlag() { m_inheritsState = true; }

  void SaveGraphicsState() override;
  // Ignored if nothing is saved.
  void RestoreGraphicsState() override;
  void ConcatMatrix(const CTransformMatrix& matrix) override;
  void SetLineWidth(double width) override;
  void SetLineCap(int cap) override;
  void SetLineJoin(int join) override;
  void SetMiterLimit(double limit) override;
  void SetDash(std::span<const double> lengths, double phase) override;
  void SetRenderingIntent(std::string_view name) override;
  void SetFlatness(double flatness) override;
  void SetExtGState(std::string_view name) override;

  void SetStrokeColorSpace(std::string_view name) override;
  void SetFillColorSpace(std::string_view name) override;
  void SetStrokeColor(const DOC::CColor& color, TPatternName pattern) override;
  void SetFillColor(const DOC::CColor& color, TPatternName pattern) override;
  void PaintShading(std::string_view name) override;

  void MoveTo(double x, double y) override { m_path.MoveTo(x, y); }
  void LineTo(double x, double y) override;
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
  void Rectangle(double x, double y, double width, double height) override { m_path.AddRectangle(x, y, width, height); }
  void ClosePath() override { m_path.Close(); }
  void Clip() override { m_clipPending = true; }
  void SetFillRule(TFillRule rule) override;
  void SetClipRule(TFillRule rule) override;
  void StrokePath() override;
  void FillPath() override;
  void FillStrokePath() override;
  void EndPath() override;

  void InlineImage(const CObjectPtr& image) override;
  // Writes the operator only.
  void DoXObject(std::string_view name) override;

  void BeginText() override;
  void EndText() override;
  void MoveTextPosition(double tx, double ty) override;
  void SetTextMatrix(const CTransformMatrix& matrix) override;
  void SetCharSpacing(double spacing) override;
  void SetWordSpacing(double spacing) override;
  void SetHorizontalScaling(double scaling) override;
  void SetTextLeading(double leading) override;
  void SetFont(std::string_view name, double size) override;
  void SetTextRenderingMode(int mode) override;
  void SetTextRise(double rise) override;
  void ShowText(std::string_view bytes) override;
  void ShowTextArray(TOperands elements) override;

  // These leave the parser's depth and visibility alone.
  void BeginMarkedContent(std::string_view tag, TOperands properties) override;
  void MarkPoint(std::string_view tag, TOperands properties) override;
  void EndMarkedContent() override;

 protected:
  // Around the parse. The generator exists by then.
  virtual void BeginCopy(CParserContext* /*source*/) {}
  virtual void EndCopy() {}

  // Each returns what goes into the target's resources, or nothing. The argument is empty if the source lacks it.
  virtual CObjectPtr CopyDefaultColorSpace(std::string_view name, const CObjectPtr& colorSpace);
  virtual CObjectPtr CopyExtGState(const CObjectPtr& state);
  virtual CObjectPtr CopyColorSpace(const CObjectPtr& colorSpace);
  virtual CObjectPtr CopyPattern(const CObjectPtr& pattern);
  virtual CObjectPtr CopyFont(const CObjectPtr& font);
  virtual CObjectPtr CopyShading(const CObjectPtr& shading);
  virtual CObjectPtr CopyProperties(const CObjectPtr& properties);

  CDocument& GetTargetDocument() const { return m_targetDocument; }
  CObjectTraverser& GetObjectCopier() const { return m_objectCopier; }
  // These three exist from the start of Copy.
  CGeneratorContext& GetTargetContext() const { return *m_targetContext; }
  CResources& GetTargetResources() const { return m_targetContext->resources; }
  CContentGeneratorEx& GetGenerator() const { return *m_generator; }

  // The path that waits for its painting operator, and whether W or W* came with it.
  CPath& GetPendingPath() { return m_path; }
  bool IsClipPending() const { return m_clipPending; }
  void FlushPath();
  // Makes the parser's font and size the generator's. The font is copied once, and entered under this name.
  void WriteFont(std::string_view name);
  // Reopens, at the parser's position, a text object that the generator had to end for q, Q or gs.
  void ResumeTextIfEnded();

 private:
  using TCopyHook = CObjectPtr (CContentCopier::*)(const CObjectPtr&);

  struct CCopiedFont {
    CObjectPtr dictionary;
    CFont* font;
  };

  void CopyDefaultColorSpaces(const CResources& source);
  void CopyResource(std::string_view category, std::string_view name, TCopyHook copy);
  void CopyNamedProperties(TOperands properties);
  void WriteColorSpace(std::string_view name, TPaintSide side);
  void WriteColor(TPatternName pattern, TPaintSide side);

  CDocument& m_targetDocument;
  CObjectTraverser& m_objectCopier;
  CGeneratorContext* m_targetContext = nullptr;
  std::unique_ptr<CContentGeneratorEx> m_generator;
  bool m_inheritsState = false;

  CPath m_path;
  bool m_clipPending = false;
  std::unordered_map<const CFont*, CCopiedFont> m_copiedFonts;
};

}  // namespace PDF
