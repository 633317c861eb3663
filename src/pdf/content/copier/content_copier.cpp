// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/copier/content_copier.h"

#include <string>
#include <utility>

#include "color/spaces/color_space.h"
#include "fonts/pdf/font.h"
#include "pdf/document/document.h"
#include "pdf/objects/traverser.h"

namespace PDF {

// Turns parsed content into operators for a target document. The state setters update the parser
// first and then tell the generator the same, so later steps can read the current colour, font and
// text matrices from GetState(). Path segments wait in m_path until an operator flushes them, and
// named resources pass through the virtual copy hooks into the target. Nothing may be written
// before Copy has set the target context and the generator. The target document and the object
// copier are held by reference and must outlive this object.
CContentCopier::CContentCopier(CDocument& source, const ZEB::CStreamPtr& content, const CRect& box, int rotation,
                               CDocument& target, CObjectTraverser& objectCopier)
    : CContentParser(source, content, box, rotation), m_targetDocument(target), m_objectCopier(objectCopier) {
  SetNumberChecks(true);
}

bool CContentCopier::Copy(CParserContext* source, CGeneratorContext& target, const ZEB::CStreamPtr& output,
                          TCompatibility compatibility) {
  m_targetContext = &target;
  // The old generator is destroyed before the next one is built; assignment alone would have both
  // alive for a moment.
  m_generator.reset();
  m_generator = std::make_unique<CContentGeneratorEx>(&m_targetDocument, target.resources, output);
  m_copiedFonts.clear();
  if (m_inheritsState) m_generator->InvalidateState();
  // The constructor turns the checks on. If they have been turned off since, the generator must
  // not limit numbers either.
  if (!ChecksNumbers()) m_generator->SetNumberLimitsEnabled(false);

  if (source) CopyDefaultColorSpaces(source->resources);
  BeginCopy(source);
  // The loop below closes each open q through the virtual RestoreGraphicsState, so an override
  // must still pop the parser's saved state, or the loop would not end.
  const bool parsed = Parse(source, compatibility);
  while (parsed && !GetSavedStates().empty()) RestoreGraphicsState();
  // Runs after a failed parse too, whereas Finish is skipped then.
  EndCopy();
  return parsed && m_generator->Finish();
}

// Resources.

void CContentCopier::CopyDefaultColorSpaces(const CResources& source) {
  // These spaces take effect without an operator that names them, so no later call would bring
  // them over. They are copied ahead of the parse.
  for (const std::string_view name : {"DefaultRGB", "DefaultCMYK", "DefaultGray"}) {
    const CObjectPtr colorSpace = source.Lookup("ColorSpace", name);
    if (!colorSpace) continue;
    if (const CObjectPtr copy = CopyDefaultColorSpace(name, colorSpace)) {
      GetTargetResources().SetResource("ColorSpace", name, copy);
    }
  }
}

void CContentCopier::CopyResource(std::string_view category, std::string_view name, TCopyHook copy) {
  GetTargetResources().GetOrCreateCategory(category);
  // The hook is not called for a name that the target has, so using a copied resource again costs
  // a lookup and not another copy.
  if (GetTargetResources().Lookup(category, name)) return;
  // The pointer refers to a virtual method, so the override of a subclass runs.
  if (const CObjectPtr object = (this->*copy)(GetResources().Lookup(category, name))) {
    GetTargetResources().SetResource(category, name, object);
  }
}

CObjectPtr CContentCopier::CopyDefaultColorSpace(std::string_view /*name*/, const CObjectPtr& colorSpace) {
  return CopyColorSpace(colorSpace);
}

CObjectPtr CContentCopier::CopyExtGState(const CObjectPtr& state) { return m_objectCopier.Traverse(state); }

// Serves the default spaces, inline images and the colour space operators, so an override affects
// all three.
CObjectPtr CContentCopier::CopyColorSpace(const CObjectPtr& colorSpace) { return m_objectCopier.Traverse(colorSpace); }

CObjectPtr CContentCopier::CopyPattern(const CObjectPtr& pattern) { return m_objectCopier.Traverse(pattern); }

CObjectPtr CContentCopier::CopyFont(const CObjectPtr& font) { return m_objectCopier.Traverse(font); }

CObjectPtr CContentCopier::CopyShading(const CObjectPtr& shading) { return m_objectCopier.Traverse(shading); }

CObjectPtr CContentCopier::CopyProperties(const CObjectPtr& properties) { return m_objectCopier.Traverse(properties); }

// Graphics state.

void CContentCopier::SaveGraphicsState() {
  CContentParser::SaveGraphicsState();
  m_generator->SaveGraphicsState();
}

void CContentCopier::RestoreGraphicsState() {
  // A Q without its q must reach neither the parser nor the generator. In q Q Q, the third
  // operator finds no saved state and ends here, which keeps the output balanced.
  if (GetSavedStates().empty()) return;
  CContentParser::RestoreGraphicsState();
  m_generator->RestoreGraphicsState();
}

void CContentCopier::ConcatMatrix(const CTransformMatrix& matrix) {
  CContentParser::ConcatMatrix(matrix);
  m_generator->ConcatMatrix(matrix);
}

void CContentCopier::SetLineWidth(double width) {
  CContentParser::SetLineWidth(width);
  m_generator->SetLineWidth(width);
}

void CContentCopier::SetLineCap(int cap) {
  CContentParser::SetLineCap(cap);
  m_generator->SetLineCap(cap);
}

void CContentCopier::SetLineJoin(int join) {
  CContentParser::SetLineJoin(join);
  m_generator->SetLineJoin(join);
}

void CContentCopier::SetMiterLimit(double limit) {
  CContentParser::SetMiterLimit(limit);
  m_generator->SetMiterLimit(limit);
}

void CContentCopier::SetDash(std::span<const double> lengths, double phase) {
  CContentParser::SetDash(lengths, phase);
  m_generator->SetDash(lengths, phase);
}

void CContentCopier::SetRenderingIntent(std::string_view name) {
  CContentParser::SetRenderingIntent(name);
  m_generator->SetRenderingIntent(name);
}

void CContentCopier::SetFlatness(double flatness) {
  CContentParser::SetFlatness(flatness);
  m_generator->SetFlatness(flatness);
}

void CContentCopier::SetExtGState(std::string_view name) {
  CContentParser::SetExtGState(name);
  CopyResource("ExtGState", name, &CContentCopier::CopyExtGState);
  m_generator->SetExtGState(name);
}

// Colour.

void CContentCopier::SetStrokeColorSpace(std::string_view name) {
  CContentParser::SetStrokeColorSpace(name);
  WriteColorSpace(name, TPaintSide::Stroke);
}

void CContentCopier::SetFillColorSpace(std::string_view name) {
  CContentParser::SetFillColorSpace(name);
  WriteColorSpace(name, TPaintSide::Fill);
}

void CContentCopier::WriteColorSpace(std::string_view name, TPaintSide side) {
  const CColorSpace* space = GetState().GetPaint(side).colorSpace;
  if (!space) return;
  // A device space needs no resource. The family decides and not the name, so a resource name that
  // resolves to a device space is written as that device space.
  if (DOC::IsDeviceFamily(space->GetFamily())) return m_generator->SelectDeviceColorSpace(space->GetFamily(), side);

  GetTargetResources().GetOrCreateCategory("ColorSpace");
  if (!GetTargetResources().Lookup("ColorSpace", name)) {
    if (const CObjectPtr copy = CopyColorSpace(space->GetObject())) {
      GetTargetResources().SetResource("ColorSpace", name, copy);
    }
  }
  m_generator->SetColorSpace(name, side);
}

void CContentCopier::SetStrokeColor(const DOC::CColor& color, TPatternName pattern) {
  CContentParser::SetStrokeColor(color, pattern);
  WriteColor(pattern, TPaintSide::Stroke);
}

void CContentCopier::SetFillColor(const DOC::CColor& color, TPatternName pattern) {
  CContentParser::SetFillColor(color, pattern);
  WriteColor(pattern, TPaintSide::Fill);
}

void CContentCopier::WriteColor(TPatternName pattern, TPaintSide side) {
  const CPaint& paint = GetState().GetPaint(side);
  if (!paint.colorSpace) return;
  if (pattern) CopyResource("Pattern", *pattern, &CContentCopier::CopyPattern);
  // The device operators cannot name a pattern, so a pattern goes through SetColorN. Without one,
  // three components in DeviceRGB go to SetDeviceColor, and three in a space of another kind to
  // SetColorN.
  if (!pattern && DOC::IsDeviceFamily(paint.colorSpace->GetFamily())) {
    m_generator->SetDeviceColor(paint.colorSpace->GetFamily(), paint.color, side);
  } else {
    m_generator->SetColorN(paint.color, pattern, side);
  }
}

void CContentCopier::PaintShading(std::string_view name) {
  // A path that still waits must be written ahead of the shading, to keep the order of the source.
  FlushPath();
  CopyResource("Shading", name, &CContentCopier::CopyShading);
  m_generator->PaintShading(name);
}

// Paths.

void CContentCopier::LineTo(double x, double y) {
  // A segment needs a starting point. In 10 10 l S, with no path begun before it, m_path stays
  // empty and FlushPath writes no segment.
  if (!m_path.IsEmpty()) m_path.LineTo(x, y);
}

void CContentCopier::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (!m_path.IsEmpty()) m_path.CurveTo(x1, y1, x2, y2, x3, y3);
}

void CContentCopier::SetFillRule(TFillRule rule) { m_generator->SetFillEvenOdd(rule == TFillRule::EvenOdd); }

void CContentCopier::SetClipRule(TFillRule rule) { m_generator->SetClipEvenOdd(rule == TFillRule::EvenOdd); }

void CContentCopier::FlushPath() {
  // Cleared even if the path turns out to be empty, so that a W without a path cannot clip with
  // the next one.
  const bool clips = std::exchange(m_clipPending, false);
  if (m_path.IsEmpty()) return;
  m_path.Replay(*m_generator);
  m_path.Clear();
  // The clip has to stand between the path and its painting operator, which the painting methods
  // write right after this.
  if (clips) m_generator->Clip();
}

void CContentCopier::StrokePath() {
  FlushPath();
  m_generator->StrokePath();
}

void CContentCopier::FillPath() {
  FlushPath();
  m_generator->FillPath();
}

void CContentCopier::FillStrokePath() {
  FlushPath();
  m_generator->FillStrokePath();
}

// For re W n, the rectangle waits in m_path and Clip only sets the flag. FlushPath then writes the
// rectangle and the clip, and the path ends unpainted.
void CContentCopier::EndPath() {
  FlushPath();
  m_generator->EndPath();
}

// Images and forms.

void CContentCopier::InlineImage(const CObjectPtr& image) {
  const CObjectPtr colorSpace = image[image.Has("CS") ? "CS" : "ColorSpace"];
  // Only a name that the source's resources define is copied. A device name such as RGB normally
  // has no entry there, and is written as it stands.
  if (colorSpace.IsName() && GetResources().Lookup("ColorSpace", colorSpace.GetName())) {
    CopyResource("ColorSpace", colorSpace.GetName(), &CContentCopier::CopyColorSpace);
  }
  if (m_targetDocument.GetPDFAIdentification().isPdfA) image.DeleteEntry("I");
  m_generator->WriteInlineImage(image, image.GetStream());
}

void CContentCopier::DoXObject(std::string_view name) {
  MarkPainted();
  m_generator->DoXObject(name);
}

// Text.

void CContentCopier::BeginText() {
  CContentParser::BeginText();
  m_generator->BeginText();
}

void CContentCopier::EndText() {
  CContentParser::EndText();
  m_generator->EndText();
}

void CContentCopier::ResumeTextIfEnded() {
  // Both matrices are needed, as they differ once text has been shown on the line.
  if (!m_generator->IsTextObjectOpen()) m_generator->ResumeText(GetState().textMatrix, GetState().textLineMatrix);
}

void CContentCopier::MoveTextPosition(double tx, double ty) {
  CContentParser::MoveTextPosition(tx, ty);
  // The move is written as an absolute matrix. If the line matrix is a plain shift to (100, 700),
  // 0 -14 Td makes it a shift to (100, 686), and that matrix goes out.
  m_generator->SetTextMatrix(GetState().textLineMatrix);
}

void CContentCopier::SetTextMatrix(const CTransformMatrix& matrix) {
  CContentParser::SetTextMatrix(matrix);
  m_generator->SetTextMatrix(matrix);
}

void CContentCopier::SetCharSpacing(double spacing) {
  CContentParser::SetCharSpacing(spacing);
  m_generator->SetCharSpacing(spacing);
}

void CContentCopier::SetWordSpacing(double spacing) {
  CContentParser::SetWordSpacing(spacing);
  m_generator->SetWordSpacing(spacing);
}

void CContentCopier::SetHorizontalScaling(double scaling) {
  CContentParser::SetHorizontalScaling(scaling);
  m_generator->SetHorizontalScaling(scaling);
}

void CContentCopier::SetTextLeading(double leading) {
  CContentParser::SetTextLeading(leading);
  m_generator->SetTextLeading(leading);
}

void CContentCopier::SetTextRenderingMode(int mode) {
  CContentParser::SetTextRenderingMode(mode);
  m_generator->SetTextRenderingMode(mode);
}

void CContentCopier::SetTextRise(double rise) {
  CContentParser::SetTextRise(rise);
  m_generator->SetTextRise(rise);
}

void CContentCopier::SetFont(std::string_view name, double size) {
  CContentParser::SetFont(name, size);
  const CFont* font = GetState().font;
  if (!font) return;
  // A font that comes without a name is entered in the source's resources first, and the resulting
  // name serves for the target too.
  name.empty() ? WriteFont(GetResources().AddFont(&GetDocument(), font->GetObject())) : WriteFont(name);
}

void CContentCopier::WriteFont(std::string_view name) {
  const CFont* source = GetState().font;
  if (!source) return;
  GetTargetResources().GetOrCreateCategory("Font");
  auto found = m_copiedFonts.find(source);
  // The key is the parser's font object, so a font used as both F1 and F2 is copied once, but
  // entered under each name.
  if (found == m_copiedFonts.end()) {
    const CObjectPtr copy = CopyFont(source->GetObject());
    found = m_copiedFonts.emplace(source, CCopiedFont{copy, CFont::Create(m_targetDocument, copy)}).first;
  }

  // Equal direct dictionaries share one font object, and the generator names a font by that object's dictionary.
  const auto& [dictionary, font] = found->second;
  if (dictionary && !name.empty())
    GetTargetResources().SetResource("Font", name, font ? font->GetObject() : dictionary);
  if (!font) {
    // The copy of a Type 3 font that one of its own glyphs shows is being made.
    if (dictionary && !name.empty()) m_generator->SetFontByName(name, GetState().fontSize);
    return;
  }
  m_generator->SetFont(font);
  m_generator->SetFontSize(GetState().fontSize);
}

void CContentCopier::ShowText(std::string_view bytes) {
  // Here the parser goes last: a reopened text object must begin where this string begins, and
  // showing the string moves the text position on.
  ResumeTextIfEnded();
  m_generator->ShowText(bytes);
  CContentParser::ShowText(bytes);
}

void CContentCopier::ShowTextArray(TOperands elements) {
  ResumeTextIfEnded();
  m_generator->ShowTextArray(elements);
  CContentParser::ShowTextArray(elements);
}

// Marked content.

void CContentCopier::CopyNamedProperties(TOperands properties) {
  // A single name, as in /OC /MC0 BDC, refers to a resource. An inline dictionary such as <</MCID
  // 0>> arrives as four operands, so there is no name and nothing to copy.
  if (const auto name = GetPropertiesName(properties))
    CopyResource("Properties", *name, &CContentCopier::CopyProperties);
}

void CContentCopier::BeginMarkedContent(std::string_view tag, TOperands properties) {
  CopyNamedProperties(properties);
  m_generator->BeginMarkedContent(tag, properties);
}

void CContentCopier::MarkPoint(std::string_view tag, TOperands properties) {
  CopyNamedProperties(properties);
  m_generator->MarkPoint(tag, properties);
}

void CContentCopier::EndMarkedContent() { m_generator->EndMarkedContent(); }

}  // namespace PDF
