// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "annotations/forms/terminal_field.h"

namespace PDF {

class CRadioButtonField;

// ISO 32000-1, 12.7.4.2.
class CButtonField : public CTerminalFormField {
 public:
  CObjectPtr StoreField() override;

 protected:
  using CTerminalFormField::CTerminalFormField;

  // Whether the file gives any of the widgets an AS. If not, V alone tells the state.
  bool HasStoredState() const;
};

class CPushButtonField final : public CButtonField {
 public:
  CPushButtonField(CSubForm* parent, const CObjectPtr& dictionary) : CButtonField(parent, dictionary) {}

  TFieldKind GetFieldKind() const override { return TFieldKind::PushButton; }
  bool LoadField() override;
};

// Takes its state from its widgets when it loads, and makes V agree.
class CCheckBoxField final : public CButtonField {
 public:
  CCheckBoxField(CSubForm* parent, const CObjectPtr& dictionary) : CButtonField(parent, dictionary) {}

  TFieldKind GetFieldKind() const override { return TFieldKind::CheckBox; }
  bool LoadField() override;
  CObjectPtr StoreField() override;
  CWidgetAnnotation* CreateWidget(const CRect& rect) override;
  void AddWidget(CWidgetAnnotation* widget, CPage_new* page) override;

  bool IsOn() const { return m_on; }
  const std::string& GetOnStateName() const { return m_onStateName; }
  const std::u16string& GetExportText() const { return m_exportText; }

 private:
  bool NeedsStoring() const override { return IsModified(); }
  std::string_view GetStateName() const { return m_on ? m_onStateName : kOffState; }
  void SetOnStateName(std::string_view name);
  void InspectAppearances(const CWidgetAnnotation& widget);
  void TakeState(std::string_view state);
  void RepairValue() const;

  bool m_on = false;
  std::string m_onStateName;
  std::u16string m_exportText;
};

// One of the choices of a group of radio buttons, with the widgets that show it.
class CRadioButton final : public ZEB::CObject {
 public:
  CRadioButton(CRadioButtonField& owner, std::string stateName, std::u16string exportText)
      : m_owner(owner), m_stateName(std::move(stateName)), m_exportText(std::move(exportText)) {}

  bool IsValid() const override { return true; }

  const std::string& GetStateName() const { return m_stateName; }
  std::optional<std::u16string_view> GetExportText() const;
  const TWidgets& GetWidgets() const { return m_widgets; }
  const TWidgetPages& GetPages() const { return m_pages; }
  bool IsSelected() const;

  void AddWidget(CWidgetAnnotation* widget, CPage_new* page);
  // Sets and saves the state of each widget.
  void UpdateWidgets();

 private:
  CRadioButtonField& m_owner;
  std::string m_stateName;
  std::u16string m_exportText;
  TWidgets m_widgets;
  TWidgetPages m_pages;
};

// Takes its selection from its widgets when it loads, and makes V agree.
class CRadioButtonField final : public CButtonField {
 public:
  using TButtons = std::vector<ZEB::CObjectPtr<CRadioButton>>;

  CRadioButtonField(CSubForm* parent, const CObjectPtr& dictionary) : CButtonField(parent, dictionary) {}

  TFieldKind GetFieldKind() const override { return TFieldKind::RadioButton; }
  bool LoadField() override;
  CObjectPtr StoreField() override;
  // Refuses a widget that belongs to none of the buttons.
  void AddWidget(CWidgetAnnotation* widget, CPage_new* page) override;
  void AddWidgetPage(CWidgetAnnotation* widget, CPage_new* page) override;

  const TButtons& GetButtons() const { return m_buttons; }
  // Null if none is on.
  CRadioButton* GetSelectedButton() const { return m_selectedButton; }

 private:
  bool NeedsStoring() const override { return IsModified(); }
  std::string_view GetStateName() const;
  CRadioButton* FindButton(const std::string& stateName) const;
  CRadioButton* FindButtonFor(const CWidgetAnnotation& widget, const std::string& stateName) const;
  CRadioButton* LoadButton(size_t widgetIndex, const CObjectPtr& options);
  CRadioButton& AssignWidget(size_t widgetIndex, const std::string& stateName, const CObjectPtr& options);
  void TakeStateOf(const CWidgetAnnotation& widget, CRadioButton* button);
  void RepairValue() const;

  TButtons m_buttons;
  std::unordered_map<std::string, std::vector<CRadioButton*>> m_buttonsByState;
  CRadioButton* m_selectedButton = nullptr;
  // The state of a widget that is on, but has no appearance to make it a button.
  std::string m_stateWithoutButton;
  // Those whose widgets may still show another selection.
  std::vector<CRadioButton*> m_outdatedButtons;
};

}  // namespace PDF
