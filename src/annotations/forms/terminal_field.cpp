// SPDX-License-Identifier: Apache-2.0
#include "annotations/forms/terminal_field.h"

#include <algorithm>

#include "annotations/forms/sub_form.h"
#include "base/trace.h"
#include "pdf/document/document.h"

namespace PDF {

// What to trace for a widget that does not load.
struct CTerminalFormField::CWidgetFailures {
  const char* withoutPage;
  const char* noWidget;
};

bool CTerminalFormField::LoadField() {
  static constexpr CWidgetFailures kOfMergedWidget = {
      "Form field is merged with widget that does not belong to any page.",
      "Failed to load widget from dict merged with form field."};
  static constexpr CWidgetFailures kOfKid = {"Dropping form field widget that does not belong to any page.",
                                             "Dropping form field widget because it cannot be loaded."};

  if (!CFormField::LoadField()) return false;
  const CFormFieldRoot* root = GetRoot();
  if (!root) return false;

  m_merged = m_object["Subtype"].EqualsName("Widget");
  if (m_merged) {
    if (!LoadWidget(m_object, kOfMergedWidget)) return false;
  } else {
    const CObjectPtr kids = m_object["Kids"];
    for (const CObjectPtr& kid : kids.Elements()) {
      if (!LoadWidget(kid, kOfKid)) m_unloadedWidgets.Add(kid, m_widgets.size());
    }
  }
  if (m_widgets.empty()) {
    ZEB::TraceError(kFormsComponent, "Terminal form field has no widgets.");
    return false;
  }
  m_needsAppearances = root->GetNeedAppearances();
  return true;
}

bool CTerminalFormField::LoadWidget(const CObjectPtr& dictionary, const CWidgetFailures& failures) {
  const auto fail = [](const char* message) {
    ZEB::TraceError(kFormsComponent, message);
    return false;
  };

  if (!dictionary["P"]) GetRoot()->AssignPageEntries();
  if (!dictionary["P"]) return fail(failures.withoutPage);
  CPage_new* page = m_document->GetPageOf(dictionary["P"]);
  if (!page) return fail("Dropping form field widget that belongs to non-existing page.");
  const auto widget = ZEB::DynamicCast<CWidgetAnnotation>(CAnnotation::FromObject(dictionary, page));
  if (!widget) return fail(failures.noWidget);

  m_widgets.push_back(widget);
  m_pages.emplace_back(page);
  return true;
}

CObjectPtr CTerminalFormField::StoreField() {
  return CFormField::StoreField() && StoreWidgets() ? m_object : CObjectPtr();
}

bool CTerminalFormField::StoreWidgets() {
  if (m_merged) return true;
  std::vector<CObjectPtr> kids;
  for (const auto& widget : m_widgets) kids.push_back(widget ? widget->Save(m_document) : CObjectPtr());
  m_object.AddEntry("Kids", m_unloadedWidgets.MergeWith(kids));
  return std::ranges::find(kids, CObjectPtr()) == kids.end();
}

CObjectPtr CTerminalFormField::SaveField() {
  // Its widgets may have changed though the field has not.
  if (m_object && !NeedsStoring()) StoreWidgets();
  return CFormField::SaveField();
}

CWidgetAnnotation* CTerminalFormField::CreateWidget(const CRect& rect) {
  if (!m_object) return nullptr;
  StoreField();
  const auto widget = ZEB::MakeObject<CWidgetAnnotation>(m_object);
  widget->SetRect(rect);
  widget->Save(m_document);
  m_widgets.push_back(widget);
  MarkAncestorsChanged();
  return widget.Get();
}

void CTerminalFormField::AddWidget(CWidgetAnnotation* widget, CPage_new* page) {
  m_widgets.emplace_back(widget);
  m_pages.emplace_back(page);
  MarkAncestorsChanged();
}

void CTerminalFormField::AddWidgetPage(CWidgetAnnotation*, CPage_new* page) { m_pages.emplace_back(page); }

}  // namespace PDF
