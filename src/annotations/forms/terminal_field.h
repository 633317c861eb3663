// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

#include "annotations/forms/form_field.h"
#include "annotations/forms/unloaded_entries.h"
#include "annotations/widget_annotation.h"
#include "pdf/document/page.h"

namespace PDF {

using TWidgets = std::vector<ZEB::CObjectPtr<CWidgetAnnotation>>;
using TWidgetPages = std::vector<ZEB::CObjectPtr<CPage_new>>;

// A field that has a value, and widgets that show it.
class CTerminalFormField : public CFormField {
 public:
  bool IsTerminal() const final { return true; }

  // False unless it has a widget on a page.
  bool LoadField() override;
  CObjectPtr StoreField() override;
  CObjectPtr SaveField() final;

  const TWidgets& GetWidgets() const { return m_widgets; }
  // In the order of the widgets.
  const TWidgetPages& GetPages() const { return m_pages; }
  // Whether the field's dictionary is that of its widget too.
  bool IsMerged() const { return m_merged; }
  bool NeedsAppearances() const { return m_needsAppearances; }

  // A new widget of this field, on no page until AddWidgetPage.
  virtual CWidgetAnnotation* CreateWidget(const CRect& rect);
  virtual void AddWidget(CWidgetAnnotation* widget, CPage_new* page);
  virtual void AddWidgetPage(CWidgetAnnotation* widget, CPage_new* page);

 protected:
  using CFormField::CFormField;

  // Whether StoreField would write anything.
  virtual bool NeedsStoring() const { return true; }

  bool m_needsAppearances = false;

 private:
  struct CWidgetFailures;

  bool LoadWidget(const CObjectPtr& dictionary, const CWidgetFailures& failures);
  bool StoreWidgets();

  TWidgets m_widgets;
  TWidgetPages m_pages;
  CUnloadedEntries m_unloadedWidgets;
  bool m_merged = false;
};

}  // namespace PDF
