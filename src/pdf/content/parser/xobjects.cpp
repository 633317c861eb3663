// SPDX-License-Identifier: Apache-2.0
// What the content parser does with the operator Do.

#include <typeinfo>

#include "color/spaces/color_space.h"
#include "pdf/content/parser/content_parser.h"
#include "pdf/content/parser/form_findings.h"
#include "pdf/document/document.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/error.h"

namespace PDF {
namespace {

// Executes Do: DoXObject looks up the name, drops hidden content and passes the rest to DoImage or
// DoForm. DoForm parses a form's content with a parser of its own, which ParseForm sets up with
// the graphics state and resources of the caller. What the parse found is kept in m_formFindings
// under the conditions that it ran in, so that drawing the form again under the same ones replays
// the outcome. The component count is one of these conditions, and -1 stands for a paint without a
// color space.
int CountComponents(const CPaint& paint) { return paint.colorSpace ? paint.colorSpace->GetComponentCount() : -1; }

}  // namespace

void CContentParser::DoXObject(std::string_view name) {
  const CObjectPtr xObject = GetResources().GetXObject(name);
  if (!xObject.IsDictionary()) return ReportError(CError(PDF_E_UNKXOBJ, {{"name", name}}));
  if (const CObjectPtr membership = xObject["OC"];
      membership && !m_showAllOptionalContent && !GetDocument().IsOCMDVisible(membership)) {
    return;
  }

  const std::string_view subtype = xObject["Subtype"].GetName();
  // A missing or unknown Subtype is made up for by BBox, which marks a form, or else by Width,
  // which marks an image; anything else is passed over without an error.
  if (subtype == "Form" || (subtype != "Image" && xObject.Has("BBox"))) {
    DoForm(name);
  } else if (subtype == "Image" || xObject.Has("Width")) {
    DoImage(name);
  }
}

void CContentParser::DoImage(std::string_view name) {
  if (!ZEB::IsUsable(GetResources().GetXObject(name).GetDecodedStream())) {
    return ReportError(CError(PDF_E_EMPTYXOBJ, {{"name", name}}));
  }
  MarkPainted();
}

void CContentParser::DoForm(std::string_view name) {
  const CObjectPtr form = GetResources().GetXObject(name);
  if (form.IsLocked()) return ReportError(CError(PDF_E_RECURXOBJ, {{"name", name}}));
  if (!m_formFindings) m_formFindings = std::make_shared<CFormFindings>();

  const CFormFindings::CConditions conditions = {
      .formNumber = form.GetObjNumber(),
      .inheritedResources = form["Resources"] ? CObjectPtr() : InheritedResources(),
      .strokeComponents = CountComponents(m_state.stroke),
      .fillComponents = CountComponents(m_state.fill),
      .canShowText = m_state.font && m_state.fontSize != 0,
      .showsAllOptionalContent = m_showAllOptionalContent,
  };
  const auto conclude = [&](const CFormFindings::COutcome& outcome) {
    if (outcome.painted) MarkPainted();
    if (outcome.empty) ReportError(CError(PDF_E_EMPTYXOBJ, {{"name", name}}));
  };
  if (const auto known = m_formFindings->outcomes.find(conditions); known != m_formFindings->outcomes.end()) {
    // The errors go to the context of the present caller, so a repeated drawing reports them anew.
    for (const auto& error : known->second.errors) ZEB::ReportError(GetParentContext(), *error);
    return conclude(known->second);
  }

  const CNestingGuard nesting(m_formFindings->nesting, form);
  if (!nesting) return ReportError(CError(PDF_E_RECURXOBJ, {{"name", name}}));
  // The lock lasts for the parse, so a form that draws itself, directly or through another, meets
  // IsLocked above and ends there.
  const CObjectLockGuard lock(form);
  const ZEB::CStreamPtr content = form.GetDecodedStream();
  if (!ZEB::IsUsable(content)) return ReportError(CError(PDF_E_EMPTYXOBJ, {{"name", name}}));

  const CObjectPtr box = form["BBox"];
  const std::unique_ptr<CContentParser> parser =
      CreateParser(GetDocument(), content, box.IsArray() && box.GetSize() == 4 ? ReadRect(box) : m_box, 0);
  CFormFindings::COutcome outcome;
  CFormFindings::CRecorder recorder(GetParentContext(), outcome);
  // An outcome holds errors and two flags, and a derived parser may do more than these can replay,
  // so its outcomes are not kept.
  const bool isRepeatable = typeid(*parser) == typeid(CContentParser);
  if (isRepeatable) {
    parser->SetParentContext(&recorder);
    m_formFindings->nesting.RenewBudget();
  }

  outcome.empty = parser->IsContentEmpty();
  ParseForm(*parser, form);
  outcome.painted = !parser->IsNothingPainted();
  // This has to come before the move below, which empties the outcome.
  conclude(outcome);
  if (isRepeatable) m_formFindings->outcomes.emplace(conditions, std::move(outcome));
}

void CContentParser::ParseForm(CContentParser& parser, const CObjectPtr& form) {
  const CObjectPtr ownResources = form["Resources"];
  const std::unique_ptr<CParserContext> context =
      CreateContext(GetDocument(), ownResources ? ownResources : InheritedResources(), m_context);
  context->owner = form;
  // Inherited resources already include those of the outer content, so the link is set for a form
  // with its own.
  if (ownResources) context->enclosing = m_context;
  // The copy replaces the state from the constructor and must precede Concat, or the form's Matrix
  // would be lost.
  context->initialState = m_state;
  context->initialState.ctm.Concat(ReadMatrix(form["Matrix"]));

  parser.m_showAllOptionalContent = m_showAllOptionalContent;
  parser.m_formFindings = m_formFindings;
  if (const CObjectPtr parents = form["StructParents"]) {
    parser.SetStructParents(parents.GetIntegerValue());
  } else if (const CObjectPtr parent = form["StructParent"]) {
    parser.SetStructParent(parent.GetIntegerValue());
  }
  parser.Parse(context.get());
}

}  // namespace PDF
