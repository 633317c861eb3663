// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <bitset>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "converter/content/text_recoder.h"
#include "converter/images/image_converter.h"
#include "converter/objects/inherited_style.h"
#include "imaging/ocr/ocr_content_processor.h"

namespace PDF {

class CConverter;
struct CDeviceFamily;

// Whether the space is one that readers cannot make, for a tint transform or a profile that it or the space beneath it
// lacks; reports it as corrupt.
bool ReportSpaceReadersCannotMake(CConverter& converter, const CColorSpace* space);

// Rewrites one content stream for PDF/A, and has the converter copy the resources that it uses. The parser's state is
// what the input asks for, except that its colour spaces are the converted ones.
class CConverterContentCopier : public COCRContentProcessor {
 public:
  // Reads for the converter's input document and writes for its output document.
  CConverterContentCopier(CConverter& converter, const ZEB::CStreamPtr& content, const CRect& box, int rotation);

  bool Copy(CParserContext& source, CGeneratorContext& target, const ZEB::CStreamPtr& output);

  // Element i is the structure element of marked-content identifier i.
  void SetStructParentEntries(CObjectPtr entries) { m_structParentEntries = std::move(entries); }
  // For content without StructParents: the number of its page or stream, through which alone the elements of the
  // tree claim its marked content. Without it, as for a glyph, nothing claims any.
  void SetContentWithoutStructParents(int number) { m_contentWithoutStructParents = number; }
  // For the content of a transparency group that is painted with transparency.
  void SetRemoveGroupTransparency(bool remove) { m_removeGroupTransparency = remove; }
  // For the content of a page, whose space is the page's own wherever it is shown, with a unit of `unit` points (its
  // UserUnit, ISO 32000-1, table 30).
  void SetDrawnInPageSpace(double unit) { m_pageUnit = unit; }
  // What the copy has taken over from the state that the content inherits.
  TInheritedStyle GetTakenStyle() const { return m_takenStyle; }
  // The content paints in the colours of the place that shows it, which has selected the gray that content starts
  // with: that is not selected again here.
  void InheritColours() { m_inheritsColours = true; }
  bool InheritsColours() const { return m_inheritsColours; }
  // The content is the cell of an uncoloured tiling pattern, or a form that it draws: the first colour operator that it
  // leaves out is reported.
  void ReportIgnoredColours() { m_reportsIgnoredColours = true; }
  bool ReportsIgnoredColours() const { return m_reportsIgnoredColours; }
  // The content is drawn inside marked content whose replacement text stands for all that it shows.
  void SetUnderActualText(bool covered) { m_underActualText[0] = covered; }
  bool IsUnderActualText() const { return m_underActualText[GetMarkedContentDepth()]; }
  // The marked content takes no replacement text from the structure elements that it names, as the analysis has it
  // for a pattern.
  void TakeNoActualTextFromStructure() { m_actualTextFromStructure = false; }

  bool DrawsGlyph() const override;
  // The copy leaves out, as readers do, what BX and EX bracket that is no operator, where the analysis of the input
  // reports it.
  bool HonoursCompatibility() override { return true; }
  // The copy draws as readers do, who drop the operands that an operator leaves, where a later operator would take
  // them in the analysis of the input, and the damage is reported; and who take an operator inside an array or a
  // dictionary for an element of it, where the analysis carries it out.
  bool KeepsSurplusOperands() override { return false; }

  void SaveGraphicsState() override;
  void RestoreGraphicsState() override;
  void ConcatMatrix(const CTransformMatrix& matrix) override;
  void SetLineWidth(double width) override;
  void SetMiterLimit(double limit) override;
  void SetDash(std::span<const double> lengths, double phase) override;
  void SetCharSpacing(double spacing) override;
  void SetWordSpacing(double spacing) override;
  void SetTextLeading(double leading) override;
  void SetTextRise(double rise) override;
  void SetRenderingIntent(std::string_view name) override;
  void SetExtGState(std::string_view name) override;

  void SetStrokeColorSpace(std::string_view name) override;
  void SetFillColorSpace(std::string_view name) override;
  const CColorSpace* GetDeclaredDeviceSpace(TPaintSide side) override;
  void SetStrokeColor(const DOC::CColor& color, TPatternName pattern) override;
  void SetFillColor(const DOC::CColor& color, TPatternName pattern) override;
  void PaintShading(std::string_view name) override;

  void MoveTo(double x, double y) override;
  void LineTo(double x, double y) override;
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
  void Rectangle(double x, double y, double width, double height) override;
  void StrokePath() override;
  void FillPath() override;
  void FillStrokePath() override;
  void EndPath() override;

  void InlineImage(const CObjectPtr& image) override;
  void DoXObject(std::string_view name) override;

  void BeginText() override;
  void EndText() override;
  void MoveTextPosition(double tx, double ty) override;
  void StartNextLine() override;
  void SetHorizontalScaling(double scaling) override { m_pendingHorizontalScaling = scaling; }
  void SetFont(std::string_view name, double size) override;
  void ShowText(std::string_view bytes) override;
  void ShowTextArray(TOperands elements) override;
  void PassHiddenText(TOperands elements) override;

  void BeginMarkedContent(std::string_view tag, TOperands properties) override;
  void EndMarkedContent() override;
  void MarkPoint(std::string_view tag, TOperands properties) override;

 protected:
  size_t ExecuteOperator(Token op) override;
  void BeginCopy(CParserContext* source) override;
  void EndCopy() override;
  // They are copied only as the content turns out to need them.
  CObjectPtr CopyDefaultColorSpace(std::string_view /*name*/, const CObjectPtr& /*space*/) override { return {}; }
  CObjectPtr CopyExtGState(const CObjectPtr& state) override;
  CObjectPtr CopyColorSpace(const CObjectPtr& colorSpace) override;
  CObjectPtr CopyPattern(const CObjectPtr& pattern) override;
  CObjectPtr CopyFont(const CObjectPtr& font) override;
  CObjectPtr CopyShading(const CObjectPtr& shading) override;
  CObjectPtr CopyProperties(const CObjectPtr& properties) override;
  // To the limits of the target, with a warning where it is clipped.
  double ClipNumber(double value) { return FitOperandToLimits(value, m_limits, this); }

 private:
  enum class TClipWarning : bool { Omit, Report };

  // A colour space of the output, and the name that selects it. A device space needs none.
  struct CNamedSpace {
    CColorSpace* space = nullptr;
    std::string name;
    // That of the input's space: the output's profile stream has the profile's N.
    const CColorSpace* declaredDevice = nullptr;
    // Whether the input's space, or the one under its Pattern space, is a device space.
    bool takesDeviceComponents = false;
  };

  // What there is to know about stroking or filling beyond the parser's state.
  struct CActualPaint {
    // The input's name for its colour space, which may be the empty name; none while the content has selected none.
    std::optional<std::string> requestedSpaceName;
    // The output's name for the pattern, where it is known.
    std::string patternName;
    // What the output paints with, while a stand-in for transparency has displaced the colour of the input.
    std::optional<CPaint> standIn;
  };
  using CActualGraphicsState = std::array<CActualPaint, 2>;

  // One for each open q, while their nesting is being reduced.
  // Where a level starts: what the input has and asks for, and what the generator aims at.
  struct CLevelStart {
    CGraphicsState state;
    CActualGraphicsState requested;
    CGraphicsState written;
    CTransformMatrix matrix;
  };
  struct CSaveLevel {
    bool dropped = false;
    bool clips = false;
    // Whether a level beneath, up to the one whose q was written, clips. Only the top level gains a clip.
    bool clipsBeneath = false;
    // Of a q dropped where the output could nest no deeper.
    std::unique_ptr<CLevelStart> start;
  };

  // content_copier.cpp
  DOC::CColor ClipComponents(DOC::CColor color);
  // The coordinates of one path operator, x and y in turn, fitted to the limits of the target.
  void FitCoordinates(std::span<double> coordinates);
  // colors.cpp
  DOC::CColor FitDeviceComponents(DOC::CColor color, TPaintSide side);
  bool TakesDeviceComponents(TPaintSide side);
  bool TakesDeviceComponents(const CColorSpace* space);
  bool IsWithinLimits(const CTransformMatrix& matrix) const;
  void WriteMatrix(const CTransformMatrix& matrix);
  bool CanDropSave() const;
  bool CanRestartLevel() const;
  void RestartLevel();
  void RestartLevelAt(const CLevelStart& start);
  void MarkClipAtLevel();
  void FlushHorizontalScaling(TClipWarning warning = TClipWarning::Report);

  // colors.cpp
  CActualPaint& GetActual(TPaintSide side) { return m_actual[static_cast<size_t>(side)]; }
  bool HasRequestedPaint(TPaintSide side);
  std::string_view GetRequestedSpaceName(TPaintSide side);
  // In uncoloured content: lets the parser's state take the space, writing nothing.
  void FollowUncoloredSpace(std::string_view name, TPaintSide side);
  // Whether the space of that name is one that readers cannot make, so that the space selected before it stays.
  bool KeepsSpaceInPlaceOf(std::string_view name);
  // False where the resources lack the name, which leaves the side as it was.
  bool SelectColorSpace(std::string_view name, TPaintSide side);
  const CNamedSpace& ConvertNamedSpace(std::string_view name, const CColorSpace& space);
  // The resource name of the space that replaces a device space of that family.
  std::string NameSubstituteFor(const CDeviceFamily& family);
  std::string NameUntakenByInput(std::string_view category, std::string_view name);
  void SelectColor(const DOC::CColor& color, TPatternName pattern, TPaintSide side);
  // In the place of a pattern that readers paint nothing with; the pattern space then paints nothing.
  void SelectNoPattern(const DOC::CColor& color, TPaintSide side);
  // The forms, tiling cells and glyphs whose content is being copied, each within the one before.
  size_t GetContentNesting() const;
  bool IsBeyondContentNesting() const;
  // Whether the Type 3 text leads back to a glyph whose procedure is being copied, or opens contents nested deeper
  // than the analysis follows.
  enum class TShownGlyphs { End, LeadBack, NestTooDeep };
  TShownGlyphs FollowShownGlyphs(TOperands elements);
  bool IsBeyondFormNesting() const;
  void WriteSpace(const CColorSpace& space, std::string_view name, TPaintSide side);
  void WriteSpace(const CColorSpace& space, TPaintSide side);
  void WritePaintOf(TPaintSide owner, TPaintSide side);
  void ApplyRequested(TPaintSide side);
  void SelectImplicitDeviceGray(TPaintSide side);
  void PrepareToPaint(TPaintSide side);
  void StrokeInFillColor();
  void FillWithHatching(TPaintSide owner);
  void AddDefaultColorSpaces(const CObjectPtr& convertedSpace);

  // painting.cpp
  bool IsSeeThrough(TPaintSide side) const;
  bool IsInvisible(TPaintSide side) const;
  bool MustHatch();
  void ReportOpaquePainting();
  void NotePendingClip();
  void StrokeOpaque();
  void FillStrokeOpaque();
  void StrokeOverHatching();
  void HatchLineArea();
  bool OutlineStraightLine();
  void RestoreLineStyle();

  // inline_images.cpp and xobjects.cpp
  ZEB::CStreamPtr GetInlineData(const CObjectPtr& image);
  // False when the image is left out: readers draw none in its space.
  bool ConvertInlineColorSpace(const CObjectPtr& image, std::string_view resourceName);
  void DrawImage(std::string_view name, const CObjectPtr& image);
  void ReportMasksOfStencil(const CObjectPtr& image);
  void ReportCoarseMask(const CObjectPtr& image, const CObjectPtr& drawn);
  void CheckMaskedDraw(CImageConverter::CMaskedDraw draw);
  void CheckMaskedDrawsOf(const CObjectPtr& form, const CTransformMatrix& place);
  std::optional<int> ToSpaceOfDrawingForm(CTransformMatrix& placement) const;
  void DrawForm(std::string_view name, const CObjectPtr& form);
  void TakeStyleOfForm(TInheritedStyle parts);
  std::string NameAnotherCopy(const std::string& name, const CObjectPtr& copy);
  void WriteBoundsOf(const CObjectPtr& form);

  // text.cpp
  bool ChooseTextPainting(TOperands elements);
  void EmulateByStroke(int mode);
  void SkipText(TOperands elements);
  void TakeFont();
  void TakeLeading();
  void TakeTextPlacement();
  void TakeSpacings();
  void TakeFontSize();
  void TakeRenderingMode();
  void WriteRecodedText(TOperands elements, const CFontRef& record);
  bool DrawOutlines(std::span<const CTextRecoder::COutlinedGlyph> glyphs);
  void WriteTextOperands(TOperands elements);
  void NoteClipGlyphs(bool kept);
  std::vector<CContentOperand> FitAdjustments(TOperands elements);
  std::vector<CContentOperand> FitOperands(TOperands elements);
  size_t GetStringLimit() const;

  // marked_content.cpp
  TOperands SoundProperties(TOperands properties);
  bool CopyMarkedContent(std::string_view tag, TOperands operands);
  void NoteActualText(std::string_view tag, TOperands operands);
  void ReportLevelBeyondLimit(std::string_view tag, TOperands operands);
  bool NamesPropertyList(std::string_view tag, std::string_view name);
  CObjectPtr PropertyList(TOperands operands);
  bool WriteWithProperties(std::string_view tag, TOperands operands, const CObjectPtr& properties);
  CObjectPtr DetachFromStructure(const CObjectPtr& properties, const CObjectPtr& element);
  bool IsClaimed(int32_t identifier, const CObjectPtr& element);
  TOperands ClipPropertyNumbers(TOperands operands);

  CConverter& m_converter;
  const TNumberLimits m_limits;
  CObjectPtr m_structParentEntries;
  int m_contentWithoutStructParents = 0;
  bool m_removeGroupTransparency = false;
  // Unset for content that may be shown at other scales.
  std::optional<double> m_pageUnit;
  bool m_inheritsColours = false;
  bool m_reportsIgnoredColours = false;
  bool m_ignoredColoursReported = false;
  bool m_actualTextFromStructure = true;
  TInheritedStyle m_takenStyle = TInheritedStyle::None;
  // The names of the copies of forms in the output resources, by their numbers, and the last number that a name was
  // given to tell another copy by.
  std::unordered_map<int, std::string> m_namesOfCopies;
  std::unordered_map<std::string, int> m_lastCopyNumbers;
  bool m_reportedOpaquePainting = false;
  // What the text object being copied adds to the clipping path in the output: nothing yet, glyphs, or no glyph where
  // the input clips with glyphs that the copy has taken out.
  enum class TTextClip { None, Glyphs, Emptied };
  TTextClip m_textClip = TTextClip::None;

  CActualGraphicsState m_actual;
  // One for each q that was written.
  std::vector<CActualGraphicsState> m_savedActual;
  std::vector<CSaveLevel> m_saveLevels;
  // What had been painted at the first Q without its q, if there was one.
  std::optional<uint64_t> m_paintingsAtStrayRestore;
  std::optional<double> m_pendingHorizontalScaling;

  // By the names of the input.
  std::map<std::string, CNamedSpace, std::less<>> m_spaces;
  CTextRecoder m_recoder;
  // For each level of marked content, whether the output left out its BMC or BDC. Every level starts as left out, so
  // that the output closes only a level that it opened.
  std::bitset<kMaxMarkedContentDepth + 1> m_markedContentDropped{~0ULL};
  // For each level, whether a replacement text stands for what it shows, its own or that of a level around it.
  std::bitset<kMaxMarkedContentDepth + 1> m_underActualText;
  // The operands of the marked content being written, where their numbers had to be clipped.
  std::vector<CContentOperand> m_clippedProperties;
};

}  // namespace PDF
