// SPDX-License-Identifier: Apache-2.0
#include <optional>

#include "validator/object_reading.h"
#include "validator/organisation_profile.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;

constexpr CKeyRule kFormKeys[] = {
    {"Fields", Array | Required},
    {"NeedAppearances", Boolean},
    {"SigFlags", Integer},
    {"CO", Array},
    {"DR", Dictionary},
    {"DA", String},
    {"Q", Integer},
    {"XFA", Stream | Array},
};

constexpr CKeyRule kFieldKeys[] = {{"Kids", Array}, {"Parent", Dictionary}, {"T", String}, {"FT", Name}};

}  // namespace

bool CValidator::OnAcroForm(const CObjectPtr& form) {
  const CObjectNumberGuard guard(m_objectNumber, form);
  const CStaticContextDescription context(m_contexts, "form fields");
  CheckKeys(kFormKeys, form);

  // ISO 19005-2, 6.4: the look of the fields is not left to the viewer.
  const CObjectPtr needAppearances = form["NeedAppearances"];
  if (m_compliance.isPdfA && needAppearances.IsBoolean() && needAppearances.GetBooleanValue()) {
    Report(PDF_W_VALREQ, TIssue::Appearances, {{"key", "NeedAppearances"}, {"v1", "True"}, {"v2", "False"}});
  }
  if (m_compliance.part >= 2) ReportIfPresent(form, "XFA", TIssue::Appearances);

  if (m_switches.streamErrorTracking && IsPresent(form["DR"])) OnResources(form["DR"]);
  for (const CObjectPtr& field : form["Fields"].Elements()) CheckFormField(field, {});
  return true;
}

// Fields nest one level for each part of a name, and readers and the conversion follow them however deep they go: the
// levels are kept here rather than on the stack of calls, so that a tree of any depth is checked whole.
void CValidator::CheckFormField(const CObjectPtr& top, const CObjectPtr& expectedParent) {
  CTreeLevels levels;
  EnterFormField(top, expectedParent, levels);
  while (!levels.IsEmpty()) {
    // A copy: entering a field adds a level.
    const CObjectPtr field = levels.GetNode();
    if (const std::optional<CObjectPtr> kid = levels.TakeNextKid()) {
      const CObjectNumberGuard guard(m_objectNumber, field);
      const CFormFieldContextDescription context(m_contexts);
      EnterFormField(*kid, field, levels);
    } else {
      levels.Leave();
    }
  }
}

// The pages are walked before the form, so a widget that a page lists has been examined by now.
bool CValidator::IsExaminedWidget(const CObjectPtr& field) const {
  const int number = field.GetObjNumber();
  return field["Subtype"].EqualsName("Widget") && number > 0 && TestObjectFlags(number, TObjectMark::Examined);
}

// Checks the field itself, and puts it on the levels when its kids are to be checked.
void CValidator::EnterFormField(const CObjectPtr& field, const CObjectPtr& expectedParent, CTreeLevels& levels) {
  if (levels.IsOnPath(field)) return ReportCycle("Kids");
  const CObjectNumberGuard guard(m_objectNumber, field);
  const CFormFieldContextDescription context(m_contexts);
  CheckKeys(kFieldKeys, field);

  if (!expectedParent) {
    ReportIfPresent(field, "Parent", TIssue::PdfReference);
  } else if (!IsPresent(field["Parent"])) {
    Report(PDF_E_KEYREQ, TIssue::PdfReference, {{"key", "Parent"}});
  } else {
    CheckLink(field, "Parent", expectedParent);
  }

  const CObjectPtr kids = field["Kids"];
  if (!m_memory.formFields.Descend(field, kids)) return;
  // ISO 19005-1, 6.6.2 and ISO 19005-2, 6.4.1: "A Field dictionary shall not contain the A or AA keys". A field that
  // is its own widget has been checked as an annotation when a page lists it; one that no page lists is checked here.
  if (m_compliance.isPdfA && !IsExaminedWidget(field)) ReportIfPresent(field, "AA", TIssue::Actions);
  if (m_compliance.part >= 2) CheckSignatureForm(field);
  NoteSignedField(field);
  if (m_profile && m_profile->validateSignatures) CheckFieldSignature(field);
  levels.Enter(field, GetElements(kids));
}

}  // namespace PDF
