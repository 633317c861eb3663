// SPDX-License-Identifier: Apache-2.0
#include <optional>

#include "annotations/annotation.h"
#include "base/scoped_value.h"
#include "pdf/document/document.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/inherited_value.h"
#include "validator/content_validator.h"
#include "validator/object_reading.h"
#include "validator/validator.h"

namespace PDF {
namespace {

// Checks the appearance streams of an annotation and reports when PDF/A needs one and none is
// found. CheckAnnotationAppearance chooses the resources, CheckAppearanceDictionary goes through
// the AP entry, and CheckAppearanceStream prepares the graphics state for OnAppearanceStream. The
// parser context, graphics state and current annotation are passed along through members that are
// replaced for the duration of a call.
bool IsWidget(const CObjectPtr& annotation) { return annotation["Subtype"].EqualsName("Widget"); }

// ISO 19005-1, 6.5.3 and 6.9; ISO 19005-2, 6.3.3.
bool NeedsAppearance(const CObjectPtr& annotation, const CCompliance& compliance) {
  if (!compliance.isPdfA) return false;
  // In part 1 only a widget must have an appearance, but an AP entry that exists has to lead to a
  // stream.
  if (compliance.part == 1) return IsPresent(annotation["AP"]) || IsWidget(annotation);
  const CRect rect = ReadRect(annotation["Rect"]);
  // Both sides must be zero: a rectangle of 0 by 20 still needs an appearance.
  const bool isPoint = rect.GetWidth() == 0 && rect.GetHeight() == 0;
  return !isPoint && !annotation["Subtype"].EqualsAnyName({"Popup", "Link"});
}

}  // namespace

void CValidator::CheckAnnotationAppearance(const CObjectPtr& annotation) {
  // The appearance of a widget draws on the resources of the form, that of any other annotation on those of the page.
  std::optional<CContentValidatorContext> widgetContext;
  if (IsWidget(annotation)) {
    widgetContext.emplace(&GetDocument(), GetDocument().GetAcroForm()["DR"]);
    widgetContext->isWidgetText = GetInheritedFieldValue(annotation, "FT").EqualsAnyName({"Tx", "Ch"});
  }
  // Declared after widgetContext and so destroyed before it, which keeps m_parserContext from
  // pointing to a dead object.
  const ZEB::CScopedValue context(m_parserContext, widgetContext ? &*widgetContext : m_parserContext);

  // The dictionary check stands first because it must run for its own findings, even where no
  // appearance is needed.
  if (!CheckAppearanceDictionary(annotation, annotation["AP"]) && NeedsAppearance(annotation, m_compliance)) {
    Report(PDF_W_APPNOENTRY, TIssue::Appearances);
  }
}

bool CValidator::CheckAppearanceDictionary(const CObjectPtr& annotation, const CObjectPtr& appearances) {
  const bool isButton = IsWidget(annotation) && GetInheritedFieldValue(annotation, "FT").EqualsName("Btn");
  bool found = false;
  const auto check = [&](const CObjectPtr& stream) {
    // Set even if the stream is not examined now, so that an existing appearance is not reported
    // as missing.
    found = true;
    // For the converter, the page rules check the appearances once the missing ones have been made.
    if (!m_switches.streamErrorTracking) CheckAppearanceStream(annotation, stream);
  };

  for (const auto& [kind, appearance] : appearances.Entries()) {
    // Such an entry does not count as found, so an AP with only a D entry can also bring the
    // report of a missing appearance.
    if (m_compliance.isPdfA && kind != "N") {
      Report(PDF_W_KEYPROHIB, TIssue::Appearances, {{"key", kind}});
    } else if (appearance.IsStream()) {
      if (isButton) Report(PDF_W_APPNOSTATE, TIssue::Appearances);
      check(appearance);
    } else {
      // A dictionary of states is meant for buttons; its streams are checked even where it is out
      // of place.
      if (!isButton) Report(PDF_W_APPSTATE, TIssue::Appearances);
      if (!IsPresent(annotation["AS"])) Report(PDF_E_KEYREQ, TIssue::Appearances, {{"key", "AS"}});
      for (const auto& [state, stream] : appearance.Entries()) {
        if (stream.IsStream()) check(stream);
      }
    }
  }
  return found;
}

void CValidator::CheckAppearanceStream(const CObjectPtr& annotation, const CObjectPtr& stream) {
  const CAppearancePlacement placement = CAnnotation::ComputeAppearanceMatrix(
      stream, ReadRect(annotation["Rect"]), GetInheritedEntry(m_currentPage, "Rotate").GetIntegerValue(),
      TAnnotationFlags::FromBits(annotation["F"].GetIntegerValue()));
  CGraphicsState state(&GetDocument());
  state.ctm = placement.formMatrix * placement.appearanceMatrix;
  // The placement includes the Matrix of the stream, which the rules for forms apply once more.
  CTransformMatrix ownMatrix = ReadMatrix(stream["Matrix"]);
  ownMatrix.Invert();
  state.ctm.Concat(ownMatrix);

  // Points to a local, so `state` has to be declared before this guard and outlive it.
  const ZEB::CScopedValue graphicsState(m_graphicsState, &state);
  const ZEB::CScopedValue currentAnnotation(m_currentAnnotation, annotation);
  OnAppearanceStream(stream);
}

}  // namespace PDF
