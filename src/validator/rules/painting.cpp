// SPDX-License-Identifier: Apache-2.0
// The operators of graphics state, colour and painting.
#include "color/spaces/color_space.h"
#include "pdf/objects/limits.h"
#include "validator/content_validator.h"
#include "validator/validator.h"

namespace PDF {

// Judges the operators of a content stream that change graphics state and colour or paint paths
// and shadings, and reports what it finds to the validator. The operators that take a name look it
// up in the current resources and hand the call on to the base class. The colour setters check
// after that call, because the checks read the paint that it leaves in GetState(). Stroking and
// filling judge the colour space again and add the overprint check, which depends on the whole
// state at the moment of painting.
bool CContentValidator::HasOwnResources() const {
  return static_cast<const CContentValidatorContext*>(GetParserContext())->hasOwnResources;
}

// ISO 19005-2, 6.2.2.
CObjectPtr CContentValidator::FindResource(std::string_view category, std::string_view name) {
  // A name that the resources lack gives null and no warning here; the warning below is for a name
  // that was found although the content has no resources of its own.
  CObjectPtr resource = GetResources().Lookup(category, name);
  if (resource.IsNull()) return nullptr;
  if (m_compliance.part >= 2 && !HasOwnResources()) m_validator.Report(PDF_W_NORES, TIssue::PdfReference);
  return resource;
}

CObjectPtr CContentValidator::UseResource(std::string_view category, std::string_view name) {
  // Set before the lookup, so a name that is not found counts as used too.
  m_namedResourceUsed = true;
  return FindResource(category, name);
}

void CContentValidator::SaveGraphicsState() {
  // Equality, and a size read before the base class saves, give one report when the nesting passes
  // the limit; deeper levels stay silent until it drops back and passes the limit again.
  if (GetSavedStates().size() == Limits::kMaxSavedStates) m_validator.Report(PDF_E_QNESTING, TIssue::PdfReference);
  CContentTraverser::SaveGraphicsState();
}

void CContentValidator::SetRenderingIntent(std::string_view name) { m_validator.OnRenderingIntent(name); }

void CContentValidator::SetExtGState(std::string_view name) {
  m_validator.OnExtGState(GetResources().GetExtGState(name));
  UseResource("ExtGState", name);
  CContentTraverser::SetExtGState(name);
}

void CContentValidator::UseColorSpace(std::string_view name) {
  FindResource("ColorSpace", name);
  // The three device names can be used without any resource, so they do not count as a named one.
  // They are still looked up above, as the resources may hold an entry of that name.
  if (name != "DeviceGray" && name != "DeviceRGB" && name != "DeviceCMYK") m_namedResourceUsed = true;
}

void CContentValidator::SetStrokeColorSpace(std::string_view name) {
  UseColorSpace(name);
  CContentParser::SetStrokeColorSpace(name);
  CheckPaintColorSpace(GetState().stroke);
}

void CContentValidator::SetFillColorSpace(std::string_view name) {
  UseColorSpace(name);
  CContentParser::SetFillColorSpace(name);
  CheckPaintColorSpace(GetState().fill);
}

void CContentValidator::SetStrokeColor(const DOC::CColor& color, TPatternName pattern) {
  if (pattern) UseResource("Pattern", *pattern);
  CContentParser::SetStrokeColor(color, pattern);
  CheckPaintPattern(GetState().stroke);
}

void CContentValidator::SetFillColor(const DOC::CColor& color, TPatternName pattern) {
  if (pattern) UseResource("Pattern", *pattern);
  CContentParser::SetFillColor(color, pattern);
  CheckPaintPattern(GetState().fill);
}

void CContentValidator::PaintShading(std::string_view name) {
  m_validator.OnShading(GetResources().GetShading(name));
  UseResource("Shading", name);
  CContentTraverser::PaintShading(name);
}

void CContentValidator::StrokePath() {
  const CPaint& stroke = GetState().stroke;
  // The paint may come from the initial state, with no colour operator in this content, so its
  // space is judged here as well as in the setters.
  CheckPaintColorSpace(stroke);
  CheckOverprint(stroke, stroke.colorSpace);
}

void CContentValidator::FillPath() {
  const CPaint& fill = GetState().fill;
  CheckPaintColorSpace(fill);
  CheckOverprint(fill, fill.colorSpace);
}

void CContentValidator::FillStrokePath() {
  const CGraphicsState& state = GetState();
  CheckPaintColorSpace(state.fill);
  CheckPaintColorSpace(state.stroke);
  // One operator gives at most one overprint warning: the fill is looked at when the stroke has
  // reported nothing.
  if (!CheckOverprint(state.stroke, state.stroke.colorSpace)) CheckOverprint(state.fill, state.fill.colorSpace);
}

void CContentValidator::CheckPaintColorSpace(const CPaint& paint) {
  if (!paint.colorSpace || GetState().uncolored) return;
  // The mark of a device space says nothing of the Default space that stands for it in these resources (ISO 32000-1,
  // 8.6.5.6), so each content judges its device spaces once for itself.
  const auto family = static_cast<size_t>(paint.colorSpace->GetFamily());
  const bool isDevice = DOC::IsDeviceFamily(paint.colorSpace->GetFamily());
  // Other spaces carry their own mark, which holds across contents. With DeviceRGB set once and
  // filled three times, the first call sets the bit and the rest skip the check.
  if (isDevice ? !m_judgedDeviceSpaces.test(family) : !paint.colorSpace->IsChecked()) {
    if (isDevice) m_judgedDeviceSpaces.set(family);
    m_validator.CheckColorSpace(paint.colorSpace);
  }
}

void CContentValidator::CheckPaintPattern(const CPaint& paint) {
  if (paint.pattern) m_validator.OnPattern(paint.pattern);
}

// ISO 19005-2, 6.2.4.2. ISO 32000-1, 8.6.7 knows the modes 0 and 1 only; any other is taken for the nonzero one.
bool CContentValidator::IsNonZeroOverprint(const CPaint& paint) const {
  return m_compliance.part >= 2 && paint.overprint && GetState().overprintMode != 0;
}

// True means that the warning was reported, which FillStrokePath relies on to avoid a second one.
bool CContentValidator::CheckOverprint(const CPaint& paint, CColorSpace* space) {
  if (!IsNonZeroOverprint(paint) || !CValidator::IsICCBasedCMYK(space, GetDocument(), GetResources())) return false;
  m_validator.Report(PDF_W_IMPLCCONV, TIssue::PdfReference);
  return true;
}

}  // namespace PDF
