// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/geometry/path.h"
#include "base/geometry/transform_matrix.h"
#include "color/spaces/color_space_family.h"
#include "pdf/content/parser/content_parser_base.h"
#include "pdf/document/resources.h"
#include "render/pdfdoc/graphics_operators.h"
#include "render/pdfdoc/render_state.h"

namespace PDF {
class CImage;
}  // namespace PDF

namespace PDFDOC {

// How a parse treats its content.
enum TParseFlags : uint32_t {
  // Optional content counts as visible whatever its state.
  kIgnoreOptionalContent = 1,
  // PaintText receives a freshly reset state instead of a copy of the current one.
  kDefaultTextState = 2,
};

// Whether a content stream sets its own colours. A tiling pattern of PaintType 2 and a glyph after d1 do not: they
// paint with the uncoloured paint, which the caller completes.
enum class TColored : bool { No, Yes };

// Executes one content stream for the renderer: a page, a form, a pattern cell, a glyph procedure or a soft-mask group.
// It keeps the whole graphics state, the text matrices, the current path and the visibility of marked content, resolves
// resources, and reports every drawing event to a callback object. Faults end only this stream: they are reported to
// the interpreter, which passes them on to the document's file.
class CContentStreamParser : public PDF::CContentParserBase {
 public:
  // The same limit as a renderer's state stack: the initial state and 99 levels of q.
  static constexpr size_t kMaxStateDepth = 100;
  static constexpr size_t kMaxMarkedContentDepth = 20;

  // The initial matrix is not applied: the callback object has set up its own device space. It only carries a soft
  // mask of the initial state into the device space.
  CContentStreamParser(PDF::CDocument& document, const ZEB::CStreamPtr& content, const PDF::CResources& resources,
                       const CGraphicsState* initialState, TColored colored, const CTransformMatrix& initialMatrix);

  // False when the content stopped on a fault. Empty content gives true without a callback.
  bool Parse(IGraphicsOperators& callbacks, uint32_t flags);

  void Start() override;
  // Then closes what the content left open, one event per call: the text object, each saved state, EndContent.
  PDF::Token ParseOperators() override;

  const CGraphicsState& GetState() const { return m_state; }
  // What content that sets no colours of its own paints with; black by default.
  void SetUncoloredPaint(const CPaint& paint) { m_uncoloredPaint = paint; }
  const CTransformMatrix& GetTextMatrix() const { return m_textMatrix; }

 protected:
  size_t ExecuteOperator(PDF::Token op) override;

 private:
  enum class TShown : bool { No, Yes };
  struct TPaintRequest {
    bool fill = false;
    bool stroke = false;
    TFillRule rule = TFillRule::NonZero;
  };

  // The operands, the last one just before the operator.
  PDF::TOperands Operands() { return GetOperands(); }
  // An operand below the stack is no number, name or string.
  const PDF::CContentOperand& Operand(size_t fromTop);
  // The numbers of the last `count` operands, in order.
  bool ReadNumbers(size_t count, std::span<double> numbers);
  // The number of entries of the array that the closing bracket `fromTop` operands below the top ends; none when it
  // is no array or its opening bracket is missing.
  std::optional<size_t> ArrayEntries(const PDF::CContentOperand& closing, size_t fromTop);

  size_t Fail(uint32_t code, ZEB::TErrorProperties properties = {});
  void Report(uint32_t code, ZEB::TErrorProperties properties = {});

  bool PrepareOperator(PDF::Token op);
  size_t ExecuteStateOperator(PDF::Token op);
  size_t ExecutePathOperator(PDF::Token op);
  size_t ExecuteTextOperator(PDF::Token op);
  size_t ExecuteMarkedContentOperator(PDF::Token op);

  // The graphics-state stack.
  void Push();
  void Pop();

  // Path construction and painting.
  void PaintPath(TPaintRequest request);
  double SmoothnessFor(const CPaint* fill, const CPaint* stroke) const;
  const CPaint& PaintFor(TPaintSide side) const;

  // Text.
  void BeginTextObject();
  size_t SetFont(std::string_view name, double size);
  void ShowText(PDF::TOperands elements);
  void NextLine();
  void MoveText(double tx, double ty);
  double MeasureString(std::string_view bytes, bool vertical) const;

  // XObjects, shadings and marked content.
  size_t DoXObject(std::string_view name);
  size_t PaintForm(std::string_view name, const PDF::CObjectPtr& form);
  // A sampled image or an image mask, from Do or inline.
  void PaintImage(PDF::CImage& image, bool isInline);
  bool IsVisible() const { return m_visibility.back() != 0; }
  bool EvaluatesOptionalContent() const { return (m_flags & kIgnoreOptionalContent) == 0; }
  void BeginMarkedContent(std::string_view tag, bool hasProperties);

  // ExtGState and colour, in their own file.
  size_t SetExtGState(std::string_view name);
  struct CDeferredEntries;
  bool SetExtGStateFont(const PDF::CObjectPtr& entry);
  void ApplyDeferredEntries(const CDeferredEntries& deferred);
  void SetSoftMaskEntry(const PDF::CObjectPtr& value);
  size_t ExecuteColorOperator(PDF::Token op);
  size_t SetDeviceColor(TPaintSide side, DOC::TColorSpaceFamily family, size_t count);
  size_t SetColorSpace(TPaintSide side);
  size_t SetColor(TPaintSide side);
  size_t SetPatternColor(TPaintSide side);

  // Inline images, in their own file.
  size_t PaintInlineImage();
  bool PaintInlineImage(const PDF::CObjectPtr& dictionary);

  PDF::CResources m_resources;
  CGraphicsState m_state;
  // Slot 0 holds the initial state.
  std::vector<CGraphicsState> m_stack;
  size_t m_depth = 0;
  CPaint m_uncoloredPaint;
  TColored m_colored;

  bool m_inText = false;
  CTransformMatrix m_lineMatrix;
  CTransformMatrix m_textMatrix;
  bool m_clipPending = false;
  TFillRule m_clipRule = TFillRule::NonZero;
  ZEB::CPath m_path;
  PDF::CPoint m_currentPoint;

  IGraphicsOperators* m_callbacks = nullptr;
  uint32_t m_flags = 0;
  std::vector<uint8_t> m_visibility{1};
  bool m_ended = false;
};

}  // namespace PDFDOC
