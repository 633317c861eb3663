// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/geometry/rect.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/number_limits.h"
#include "pdf/content/parser/content_parser_base.h"
#include "pdf/content/parser/parser_context.h"

namespace PDF {

class CFormFindings;

// Whether the initial matrix takes in the rotation and the lower left corner of the page.
enum class TPageTransform : bool { Omit, Apply };

// Interprets a content stream, with one callback for each operator. Before a callback runs, the operator's place and
// its operands have been checked, and missing begins and ends of paths and text have been supplied. The callbacks of
// this class keep the graphics state. Names and operands are valid during the call only.
class CContentParser : public CContentParserBase {
 public:
  static constexpr int kMaxMarkedContentDepth = 49;
  // Of levels of q open at once, in the content of a page and the forms, patterns and glyphs that it draws; the levels
  // beyond are reported and not kept.
  static constexpr size_t kMaxSaveLevels = 1 << 14;

  // `box` is that of the page or form.
  CContentParser(CDocument& document, const ZEB::CStreamPtr& content, const CRect& box = {}, int rotation = 0);
  ~CContentParser() override;

  // False only if there is no context, or if ExecuteOperator asked to stop. It may be called again.
  virtual bool Parse(CParserContext* context, TCompatibility compatibility = TCompatibility::Off);
  bool IsReference() override { return false; }

  // The one object that the operands spell, such as the property list of marked content. A name stays a name.
  static CObjectPtr OperandsToObject(ZEB::IErrorContext* errors, TOperands operands);
  // Whether the operands spell one dictionary and nothing more.
  static bool SpellsDictionary(TOperands operands);

  // State.

  CGraphicsState& GetState() { return m_state; }
  const CGraphicsState& GetState() const { return m_state; }
  // One for each open q, the innermost last.
  std::span<const CGraphicsState> GetSavedStates() const { return m_savedStates; }
  // The open levels of q beyond kMaxSaveLevels, which hold no saved state.
  size_t GetLevelsNotKept() const { return m_levelsNotKept; }
  // Null outside of a parse.
  CParserContext* GetParserContext() const { return m_context; }
  // Those of the context; empty outside of a parse.
  CResources& GetResources() { return m_context ? m_context->resources : m_noResources; }
  // The resources that a form without resources of its own, drawn here, takes.
  CObjectPtr InheritedResources() const { return m_context ? m_context->InheritedResources() : CObjectPtr(); }
  // The name under which those resources hold what the content names so in the category.
  std::string_view ResourceName(std::string_view category, std::string_view name) const {
    return m_context ? m_context->ResourceName(category, name) : name;
  }
  const CRect& GetBox() const { return m_box; }
  int GetRotation() const { return m_rotation; }
  // Stays at kMaxMarkedContentDepth while deeper levels are open.
  int GetMarkedContentDepth() const { return std::min(m_markedContentDepth, kMaxMarkedContentDepth); }
  // Whether the innermost open level lies beyond kMaxMarkedContentDepth, and so is not counted.
  bool IsMarkedContentBeyondLimit() const { return m_markedContentDepth > kMaxMarkedContentDepth; }
  // False inside optional content that is off.
  bool IsVisible() const { return m_hiddenLevel == 0; }
  bool IsNothingPainted() const { return m_nothingPainted; }
  void MarkPainted() {
    m_nothingPainted = false;
    ++m_paintingCount;
  }
  // How often something has been painted so far.
  uint64_t CountPaintings() const { return m_paintingCount; }

  // Settings.

  // Whether optional content counts as visible whatever its state. Off at first.
  bool ShowsAllOptionalContent() const { return m_showAllOptionalContent; }
  void SetShowAllOptionalContent(bool show) { m_showAllOptionalContent = show; }
  // Whether text shown at font size 0, which paints nothing, still reaches the text-showing callbacks. Off at first.
  bool ShowsTextOfSizeZero() const { return m_showTextOfSizeZero; }
  void SetShowTextOfSizeZero(bool show) { m_showTextOfSizeZero = show; }
  // Whether numbers beyond the limits are reported and clamped. Off at first.
  bool ChecksNumbers() const { return m_checkNumbers; }
  void SetNumberChecks(bool check) { m_checkNumbers = check; }
  // At first those of the file's compliance.
  void SetNumberLimits(TNumberLimits limits) { m_numberLimits = limits; }
  // Lets the parsers of one document share what they have learnt about its forms.
  void SetFormFindings(std::shared_ptr<CFormFindings> findings) { m_formFindings = std::move(findings); }

  // Nested content. Override CreateParser to receive the callbacks for the content of forms.

  virtual std::unique_ptr<CContentParser> CreateParser(CDocument& document, const ZEB::CStreamPtr& content,
                                                       const CRect& box, int rotation);
  virtual std::unique_ptr<CParserContext> CreateContext(CDocument& document, const CObjectPtr& resources,
                                                        CParserContext* parent);
  // A context other than the current one also sets the graphics state.
  virtual void SetContext(CParserContext* context);
  virtual void SetStructParent(int /*key*/) {}
  virtual void SetStructParents(int /*key*/) {}

  // Graphics state. The entries of an ExtGState that have an operator of their own arrive through its callback too.

  virtual void SaveGraphicsState() { m_savedStates.push_back(m_state); }
  virtual void RestoreGraphicsState();
  virtual void ConcatMatrix(const CTransformMatrix& matrix) { m_state.ctm.Concat(matrix); }
  virtual void SetLineWidth(double width) { m_state.lineWidth = width; }
  virtual void SetLineCap(int cap) { m_state.lineCap = cap; }
  virtual void SetLineJoin(int join) { m_state.lineJoin = join; }
  virtual void SetMiterLimit(double limit) { m_state.miterLimit = limit; }
  virtual void SetDash(std::span<const double> lengths, double phase) { m_state.dash = {lengths, phase}; }
  virtual void SetRenderingIntent(std::string_view name) { m_state.SetRenderingIntent(name); }
  // A flatness lies from 0 to 100 (ISO 32000-1, 10.6.2); one beyond is taken as the nearest limit.
  static constexpr double kMaxFlatness = 100;
  virtual void SetFlatness(double flatness) { m_state.flatness = flatness; }
  virtual void SetExtGState(std::string_view name);

  // Colour. G, RG, K and their twins arrive as a device space followed by a colour. Selecting a space also selects its
  // initial colour.

  virtual void SetStrokeColorSpace(std::string_view name) { SelectColorSpace(m_state.stroke, name); }
  virtual void SetFillColorSpace(std::string_view name) { SelectColorSpace(m_state.fill, name); }
  virtual void SetStrokeColor(const DOC::CColor& color, TPatternName pattern);
  virtual void SetFillColor(const DOC::CColor& color, TPatternName pattern);
  // The device space of the stream's N where the side's space, or the space under its Pattern space, is ICC-based and
  // its profile has other components: a colour of N numbers is one of that device space (ISO 32000-1, 8.6.5.5), as
  // readers take it. Null otherwise.
  virtual const CColorSpace* GetDeclaredDeviceSpace(TPaintSide side);
  virtual void PaintShading(std::string_view /*name*/) {}

  // Paths. In hidden content every path ends with EndPath.

  virtual void MoveTo(double /*x*/, double /*y*/) {}
  virtual void LineTo(double /*x*/, double /*y*/) {}
  virtual void CurveTo(double /*x1*/, double /*y1*/, double /*x2*/, double /*y2*/, double /*x3*/, double /*y3*/) {}
  virtual void Rectangle(double /*x*/, double /*y*/, double /*width*/, double /*height*/) {}
  virtual void ClosePath() {}
  virtual void Clip() {}
  virtual void SetFillRule(TFillRule /*rule*/) {}
  virtual void SetClipRule(TFillRule rule) { SetFillRule(rule); }
  virtual void StrokePath() {}
  virtual void FillPath() {}
  virtual void FillStrokePath() {}
  virtual void EndPath() {}

  // Images and forms.

  // GetStream of the dictionary gives the data as they stand in the content.
  virtual void InlineImage(const CObjectPtr& /*image*/) {}
  virtual void DoXObject(std::string_view name);
  virtual void DoForm(std::string_view name);
  virtual void DoImage(std::string_view name);

  // Text. Text is shown only if there is a font with a size, and the content is visible.

  virtual void BeginText();
  virtual void EndText();
  virtual void MoveTextPosition(double tx, double ty);
  // T*, and the start of ' and ": down by the leading.
  virtual void StartNextLine() { MoveTextPosition(0, -m_state.leading); }
  virtual void SetTextMatrix(const CTransformMatrix& matrix) { m_state.textMatrix = m_state.textLineMatrix = matrix; }
  virtual void SetCharSpacing(double spacing) { m_state.charSpacing = spacing; }
  virtual void SetWordSpacing(double spacing) { m_state.wordSpacing = spacing; }
  // 1 is the normal width.
  virtual void SetHorizontalScaling(double scaling) { m_state.horizontalScaling = scaling; }
  virtual void SetTextLeading(double leading) { m_state.leading = leading; }
  virtual void SetFont(std::string_view name, double size);
  virtual void SetTextRenderingMode(int mode) { m_state.textRenderingMode = mode; }
  virtual void SetTextRise(double rise) { m_state.textRise = rise; }
  virtual void ShowText(std::string_view bytes) { ShowString(bytes); }
  virtual void ShowTextArray(TOperands elements);
  // The parts of the two above. They move the text matrix.
  virtual void ShowString(std::string_view bytes);
  virtual void AdjustTextPosition(double adjustment);
  // Text of a TJ array, or a Tj string, that hidden optional content holds: it moves the text matrix alone.
  virtual void PassHiddenText(TOperands elements) { m_state.AdvanceText(GetTextAdvance(elements)); }
  // Text that visible content shows before any font is selected: nothing is drawn.
  virtual void ShowTextWithoutFont() {}
  // A Tj, ', " or TJ of visible content whose strings are all empty, or that has none: the font draws no glyph.
  virtual void ShowNoGlyph() {}
  // How far a TJ array moves the text matrix.
  double GetTextAdvance(TOperands elements) const;
  // Whether a TJ array holds no string with a code in it.
  static bool ShowsNoGlyph(TOperands elements);

  // Type 3 glyphs.

  virtual void SetGlyphWidth(double /*wx*/, double /*wy*/) {}
  virtual void SetGlyphWidthAndBBox(double /*wx*/, double /*wy*/, double /*llx*/, double /*lly*/, double /*urx*/,
                                    double /*ury*/) {}

  // Marked content. The properties are nothing, one name, or the entries of a dictionary with its brackets.

  virtual void BeginMarkedContent(std::string_view tag, TOperands properties);
  virtual void MarkPoint(std::string_view /*tag*/, TOperands /*properties*/) {}
  virtual void EndMarkedContent();

 protected:
  size_t ExecuteOperator(Token op) override;

  // Makes ready for ParseOperators from the start of the content.
  void Restart(TPageTransform transform);
  // Parses to the end, and closes a text object or path that is left open.
  bool RunOperators();
  // Whether the content has no bytes at all. Rewinds it.
  bool IsContentEmpty();
  void ClearSavedStates() {
    m_savedStates.clear();
    ReleaseSaveLevels();
    m_levelsNotKept = 0;
  }
  // Ends the graphics object and the path without a callback, for a subclass that turns to other content.
  void ResetGraphicsObject();

 private:
  friend class COperatorDispatcher;

  struct CTextPosition {
    CTransformMatrix pen;
    CTransformMatrix line;
  };

  void SelectColorSpace(CPaint& paint, std::string_view name);
  void SelectColor(CPaint& paint, const DOC::CColor& color, TPatternName pattern);
  void ApplyGraphicsStateEntry(std::string_view key, const CObjectPtr& value);
  // ISO 19005-2, 6.1.13, allows reals beyond the range of integers: the operators take them clamped to it, and the
  // limit of reals is held where they are read. ISO 19005-1, 6.1.12, holds only reals to 32,767, and integers to the
  // range of 32 bits.
  double LimitNumber(double value, Token type) {
    if (!m_checkNumbers) return value;
    if (type != Token::Real) return ClampToLimits(value, TNumberLimits::General, this);
    if (m_numberLimits == TNumberLimits::General) return ClampToLimits(value, m_numberLimits);
    return ClampToLimits(value, m_numberLimits, this);
  }
  void ParseForm(CContentParser& parser, const CObjectPtr& form);
  // Gives the levels that this parse has kept back to the content around it.
  void ReleaseSaveLevels() {
    s_keptLevels -= std::min(s_keptLevels, m_openLevels);
    m_openLevels = 0;
  }

  // Nested content is parsed on the thread of the content that draws it, while that content still holds its levels. A
  // parse that has ended holds none.
  static inline thread_local size_t s_keptLevels = 0;

  CGraphicsState m_state;
  std::vector<CGraphicsState> m_savedStates;
  // Of this parse: the levels of q that the callbacks have been given and not yet closed, and those that were not
  // kept because kMaxSaveLevels were open.
  size_t m_openLevels = 0;
  size_t m_levelsNotKept = 0;
  CParserContext* m_context = nullptr;
  CResources m_noResources;
  CRect m_box;
  int m_rotation;

  bool m_pathOpen = false;
  CPoint m_currentPoint;
  CPoint m_subpathStart;
  // Of a text object that a painting operator cut short, for the text that follows.
  std::optional<CTextPosition> m_interruptedText;

  int m_markedContentDepth = 0;
  int m_hiddenLevel = 0;  // The outermost level that is hidden; 0 for none.
  bool m_nothingPainted = true;
  uint64_t m_paintingCount = 0;

  bool m_showAllOptionalContent = false;
  bool m_showTextOfSizeZero = false;
  bool m_checkNumbers = false;
  TNumberLimits m_numberLimits;
  std::shared_ptr<CFormFindings> m_formFindings;
};

}  // namespace PDF
