// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "annotations/annotation.h"
#include "annotations/appearance_characts.h"

namespace PDF {

// What shows a form field on a page (ISO 32000-1, 12.5.6.19).
class CWidgetAnnotation final : public CAnnotation {
 public:
  explicit CWidgetAnnotation(CObjectPtr parentField = {});

  bool IsWidget() const override { return true; }
  bool CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts fonts) override;
  // Draws one state of a check box or radio button, and no other. False for any other field.
  bool CreateStateAppearance(TAppearanceKind kind, TAppearanceState state);
  // Whether CreateAppearance runs for CreateStateAppearance.
  bool IsDrawingSingleState() const { return m_drawingSingleState; }

  // Null without MK.
  CAppearanceCharacts* GetAppearanceCharacteristics() const { return m_characteristics.Get(); }
  void SetAppearanceCharacteristics(ZEB::CObjectPtr<CAppearanceCharacts> characteristics);
  // The action of AA for a trigger such as "Fo".
  CObjectPtr GetAdditionalAction(std::string_view trigger) const { return m_object["AA"][trigger]; }

  const CObjectPtr& GetParentField() const { return m_parentField; }
  // A new dictionary with those of the widget's own entries that belong to a field.
  CObjectPtr GetFieldDictionary() const;

  // The export text of a radio button.
  const CTextString& GetOnStateText() const { return m_onStateText; }
  void SetOnStateText(CTextString text) { m_onStateText = std::move(text); }

 private:
  void LoadEntries() override;
  void SaveEntries() override;
  void RepairButtonState();

  ZEB::CObjectPtr<CAppearanceCharacts> m_characteristics;
  CObjectPtr m_parentField;
  CTextString m_onStateText;
  bool m_drawingSingleState = false;
};

}  // namespace PDF
