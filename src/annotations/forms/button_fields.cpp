// SPDX-License-Identifier: Apache-2.0
#include "annotations/forms/button_fields.h"

#include <algorithm>

#include "annotations/entries.h"
#include "base/trace.h"
#include "base/unicode.h"

namespace PDF {
namespace {

// Off and on.
constexpr size_t kStateCount = 2;
// ISO 32000-1, 12.7.4.2.3.
constexpr std::string_view kDefaultOnState = "Yes";
// Counted in UTF-16 code units, after the state name has been converted.
constexpr size_t kMaxRadioExportLength = 264;

void TraceProblem(const char* message) { ZEB::TraceError(kFormsComponent, message); }

// The names of a widget's appearance states.
struct CButtonStates {
  // Sorts out the states a widget has appearances for. What stays in onNames is neither Off nor
  // empty, so its first element, if there is one, is the on state.
  explicit CButtonStates(const CWidgetAnnotation& widget) : onNames(widget.GetAppearanceStateNames()) {
    // Taken before the two erasures, because kStateCount includes Off: a widget with Off and Yes
    // has a count of 2 but ends with one name in onNames.
    count = onNames.size();
    hasOff = std::erase(onNames, kOffState) > 0;
    std::erase(onNames, "");
  }

  bool IsComplete() const { return hasOff && !onNames.empty(); }

  std::vector<std::string> onNames;
  size_t count;
  bool hasOff;
};

// Brings one widget in line with its field. The state has to be set before Save, and null is
// accepted, since CCheckBoxField::AddWidget hands over its argument without a test.
void SaveInState(CWidgetAnnotation* widget, std::string_view state, CDocument* document) {
  if (!widget) return;
  widget->SetAppearanceState(state);
  // A state that loading has derived from V is still missing from the dictionary.
  if (!widget->GetObject()["AS"].EqualsName(state)) widget->SetModified();
  widget->Save(document);
}

std::u16string GetRadioExportText(std::string_view stateName) {
  CWideConversion name = ConvertToWide(stateName);
  // Neither problem stops the loading. A name of 300 units is traced and its first 264 are used.
  if (name.converted || name.text.size() > kMaxRadioExportLength) {
    TraceProblem("Radio button field's button name has non-UTF8 characters.");
  }
  return name.text.substr(0, kMaxRadioExportLength);
}

}  // namespace

CObjectPtr CButtonField::StoreField() {
  // An empty result tells the derived StoreField to stop, which leaves the field marked as
  // modified.
  if (!CTerminalFormField::StoreField()) return {};
  m_object.AddEntry("FT", MakeName("Btn"));
  return m_object;
}

// Looks into the dictionaries and not at GetAppearanceState, which may return a state derived from
// V. One widget with an AS is enough; a field without widgets has none, so V decides.
bool CButtonField::HasStoredState() const {
  return std::ranges::any_of(GetWidgets(), [](const auto& widget) { return widget->GetObject()["AS"].IsName(); });
}

bool CPushButtonField::LoadField() {
  if (!CButtonField::LoadField()) return false;
  // Having been read does not count as a change.
  SetModified(false);
  return true;
}

// Check boxes.

bool CCheckBoxField::LoadField() {
  if (!CButtonField::LoadField()) return false;

  std::string state;
  for (const auto& widget : GetWidgets()) {
    // The first state that is not empty speaks for the field. With widgets in the states Off and
    // Yes, in this order, the field is off and the second widget is traced.
    if (state.empty()) {
      state = widget->GetAppearanceState().value_or("");
    } else if (widget->GetAppearanceState() != state) {
      TraceProblem("Check box field has multiple widgets with differing appearance states.");
    }
    // All widgets must be inspected before TakeState runs, as it compares the state with the on
    // name found here.
    InspectAppearances(*widget);
  }

  // A stored AS outranks V, which is then corrected. Without one, V decides, and it may come from
  // an ancestor. A missing V has an empty name and so means off.
  if (HasStoredState()) {
    TakeState(state);
    RepairValue();
  } else {
    const CObjectPtr value = GetOwnOrAncestorValue("V");
    m_on = !value.GetName().empty() && !value.EqualsName(kOffState);
    // No widget has named an on state, so the name in V has to serve as one.
    if (m_on && m_onStateName.empty()) SetOnStateName(value.GetName());
  }
  // Comes after RepairValue, which writes V straight into the dictionary. NeedsStoring goes by
  // this flag, so StoreField does nothing until the field changes again.
  SetModified(false);
  return true;
}

// The first on name found becomes that of the field. Later ones that differ are only traced, so a
// field has one on state however many widgets it has.
void CCheckBoxField::InspectAppearances(const CWidgetAnnotation& widget) {
  const CButtonStates states(widget);
  if (states.count != kStateCount) {
    ZEB::TraceError(kFormsComponent, "Check box field has %d named appearances.", states.count);
  }
  for (const std::string& name : states.onNames) {
    if (m_onStateName.empty()) {
      SetOnStateName(name);
    } else if (name != m_onStateName) {
      TraceProblem("Check box field has multiple widgets with differing 'on' state names.");
    }
  }
  if (!states.IsComplete()) TraceProblem("Check box field lacks appearances.");
}

// Sets the export text along with the name, so the two must not be assigned separately while
// loading. Opt takes precedence over the name; if it is not an array, the export text stays as it
// was.
void CCheckBoxField::SetOnStateName(std::string_view name) {
  m_onStateName = name;
  if (const CObjectPtr options = GetOwnOrAncestorValue("Opt")) {
    if (options.IsArray()) m_exportText = options[0].GetText();
    return;
  }
  CWideConversion text = ConvertToWide(name);
  if (text.converted) TraceProblem("Check box field 'on' state name has non-UTF8 characters.");
  m_exportText = std::move(text.text);
}

void CCheckBoxField::TakeState(std::string_view state) {
  m_on = !state.empty() && state != kOffState;
  if (!m_on || state == m_onStateName) return;
  if (m_onStateName.empty()) {
    // There is no appearance that could contradict the state.
    SetOnStateName(state);
    return;
  }
  // For example, AS is On but the appearances are called Yes. The field stays on and keeps Yes as
  // its on name. There is a front widget, because a state that is not empty was read from one.
  TraceProblem("Check box field has inconsistent appearance names.");
  GetWidgets().front()->SetAppearanceState(m_onStateName);
}

void CCheckBoxField::RepairValue() const {
  const CObjectPtr value = m_object["V"];
  // An absent V is fine while the field is off, and a V that is not a name is left alone. If the
  // field is on as Yes, an absent V or the name Off is replaced by Yes.
  if (value.IsNull() ? !m_on : !value.IsName() || value.EqualsName(GetStateName())) return;
  TraceProblem("Check box field has inconsistent appearance state.");
  m_object.AddEntry("V", MakeName(GetStateName()));
}

CObjectPtr CCheckBoxField::StoreField() {
  if (!m_object || !NeedsStoring()) return m_object;
  if (!CButtonField::StoreField()) return {};

  // Opt is needed only if the export text differs from the state name, since SetOnStateName falls
  // back to the name when there is no Opt. Yes exported as Yes passes null; Yes exported as Ja
  // passes an array with Ja.
  const bool exportsStateName = ZEB::Utf16ToUtf8(m_exportText) == m_onStateName;
  WriteEntry(m_object, "Opt", exportsStateName ? CObjectPtr() : MakeArray({MakeTextString(m_exportText)}));
  m_object.AddEntry("V", MakeName(GetStateName()));
  // All widgets get the state just written to V, because the next load trusts AS more than V.
  for (const auto& widget : GetWidgets()) SaveInState(widget.Get(), GetStateName(), m_document);
  SetModified(false);
  return m_object;
}

CWidgetAnnotation* CCheckBoxField::CreateWidget(const CRect& rect) {
  // The on name must be settled first: the appearances below are created under it.
  if (m_onStateName.empty()) SetOnStateName(kDefaultOnState);
  CWidgetAnnotation* widget = CButtonField::CreateWidget(rect);
  if (!widget) return nullptr;

  // Off and the on state together make the two named appearances that InspectAppearances expects
  // when the field is loaded again.
  for (const TAppearanceKind kind : {TAppearanceKind::Normal, TAppearanceKind::Down}) {
    widget->CreateStateAppearance(kind, kOffState);
    widget->CreateStateAppearance(kind, m_onStateName);
  }
  widget->SetAppearanceState(GetStateName());

  const auto characteristics = ZEB::MakeObject<CAppearanceCharacts>();
  // A single component is a gray level: 1.0 gives a white background and 0.0 a black border.
  characteristics->SetBackgroundColor({1.0});
  characteristics->SetBorderColor({0.0});
  widget->SetAppearanceCharacteristics(characteristics);
  return widget;
}

void CCheckBoxField::AddWidget(CWidgetAnnotation* widget, CPage_new* page) {
  // The added widget takes on the state of the field, whatever it showed before.
  SaveInState(widget, GetStateName(), m_document);
  CButtonField::AddWidget(widget, page);
}

// Radio buttons.

std::optional<std::u16string_view> CRadioButton::GetExportText() const {
  // An empty text counts as none. Code that compares export texts turns this back into an empty
  // string with value_or.
  if (m_exportText.empty()) return std::nullopt;
  return m_exportText;
}

// Compares the button itself and not its state name, so of two buttons that share a name only one
// is selected.
bool CRadioButton::IsSelected() const { return m_owner.GetSelectedButton() == this; }

void CRadioButton::AddWidget(CWidgetAnnotation* widget, CPage_new* page) {
  // Both lists grow together: the page at an index belongs to the widget at the same index.
  m_widgets.emplace_back(widget);
  m_pages.emplace_back(page);
}

void CRadioButton::UpdateWidgets() {
  const std::string_view state = IsSelected() ? m_stateName : kOffState;
  for (const auto& widget : m_widgets) SaveInState(widget.Get(), state, m_owner.GetDocument());
}

bool CRadioButtonField::LoadField() {
  if (!CButtonField::LoadField()) return false;

  const CObjectPtr options = GetOwnOrAncestorValue("Opt");
  const bool hasStoredState = HasStoredState();
  // The index ties together the widget, its page and its element of Opt, so every widget must be
  // visited in order, even one that yields no button.
  for (size_t index = 0; index < GetWidgets().size(); ++index) {
    CRadioButton* button = LoadButton(index, options);
    if (hasStoredState) TakeStateOf(*GetWidgets()[index], button);
  }

  if (hasStoredState) {
    RepairValue();
  } else if (const CObjectPtr value = GetOwnOrAncestorValue("V"); value.IsName()) {
    // V can be looked up only now that the loop has created the buttons. A name that fits none is
    // kept, so that storing writes it back.
    m_selectedButton = FindButton(std::string(value.GetName()));
    if (!m_selectedButton) m_stateWithoutButton = value.GetName();
  }
  SetModified(false);
  return true;
}

CRadioButton* CRadioButtonField::LoadButton(size_t widgetIndex, const CObjectPtr& options) {
  const CButtonStates states(*GetWidgets()[widgetIndex]);
  if (states.count != kStateCount) {
    ZEB::TraceError(kFormsComponent, "Radio button field has %d named appearances.", states.count);
  }
  // Only the first on name makes a button. A widget with no on name gives null, which TakeStateOf
  // can handle.
  CRadioButton* button = states.onNames.empty() ? nullptr : &AssignWidget(widgetIndex, states.onNames.front(), options);
  for (size_t extra = 1; extra < states.onNames.size(); ++extra) {
    TraceProblem("Radio button widget has multiple 'on' state names.");
  }
  if (!states.IsComplete()) TraceProblem("Radio button field lacks appearances.");
  return button;
}

CRadioButton& CRadioButtonField::AssignWidget(size_t widgetIndex, const std::string& stateName,
                                              const CObjectPtr& options) {
  const auto optionIndex = static_cast<int>(widgetIndex);
  // Opt runs parallel to the widgets: the third widget takes options[2]. If the array is shorter
  // or absent, the state name supplies the export text.
  const bool hasOption = options.IsArray() && optionIndex < options.GetSize();
  const std::u16string exportText = hasOption ? options[optionIndex].GetText() : GetRadioExportText(stateName);

  // In unison, widgets with the same state name share a button. Otherwise each widget gets its
  // own, even if the name is already in use.
  CRadioButton* button = IsFlagSet(TFieldFlag::RadiosInUnison) ? FindButton(stateName) : nullptr;
  if (!button) {
    // m_buttons keeps the button alive; the map and the list of outdated buttons hold plain
    // pointers to it.
    button = m_buttons.emplace_back(ZEB::MakeObject<CRadioButton>(*this, stateName, exportText)).Get();
    m_buttonsByState[stateName].push_back(button);
    m_outdatedButtons.push_back(button);
  }
  if (exportText != button->GetExportText().value_or(u"")) {
    TraceProblem("Radio button has multiple widgets with differing export names");
  }

  CWidgetAnnotation* widget = GetWidgets()[widgetIndex].Get();
  // FindButtonFor later compares this text to tell apart buttons that share a state name.
  widget->SetOnStateText(CTextString(exportText));
  button->AddWidget(widget, GetPages()[widgetIndex].Get());
  return *button;
}

void CRadioButtonField::TakeStateOf(const CWidgetAnnotation& widget, CRadioButton* button) {
  const TAppearanceState state = widget.GetAppearanceState();
  if (!state || state == kOffState) return;
  // The first widget that is on and has a button decides the selection. Until then, a state
  // without a button is only remembered by name, and a later button still takes precedence over
  // it.
  if (!m_selectedButton) {
    m_selectedButton = button;
    if (!button) m_stateWithoutButton = *state;
  } else if (m_selectedButton->GetStateName() != state) {
    TraceProblem("Radio button field has multiple widgets in differing 'on' state.");
  }
}

std::string_view CRadioButtonField::GetStateName() const {
  if (m_selectedButton) return m_selectedButton->GetStateName();
  return m_stateWithoutButton.empty() ? kOffState : m_stateWithoutButton;
}

void CRadioButtonField::RepairValue() const {
  const CObjectPtr value = m_object["V"];
  // With nothing selected, a V that is not a name is left alone. If V is 2 but all widgets are
  // Off, V becomes Off.
  if (value.EqualsName(GetStateName()) || (!m_selectedButton && !value.IsName())) return;
  TraceProblem("Radio button field has inconsistent appearance state.");
  m_object.AddEntry("V", MakeName(GetStateName()));
}

CObjectPtr CRadioButtonField::StoreField() {
  if (!m_object || !NeedsStoring()) return m_object;
  if (!CButtonField::StoreField()) return {};
  m_object.AddEntry("V", MakeName(GetStateName()));
  // Visits every button, including those that lose the selection, so no outdated ones remain and
  // the list can be cleared.
  for (const auto& button : m_buttons) button->UpdateWidgets();
  m_outdatedButtons.clear();
  SetModified(false);
  return m_object;
}

CRadioButton* CRadioButtonField::FindButton(const std::string& stateName) const {
  const auto found = m_buttonsByState.find(stateName);
  // The list is not empty, since AssignWidget adds a button as soon as it creates the entry. The
  // first one created wins.
  return found == m_buttonsByState.end() ? nullptr : found->second.front();
}

CRadioButton* CRadioButtonField::FindButtonFor(const CWidgetAnnotation& widget, const std::string& stateName) const {
  if (IsFlagSet(TFieldFlag::RadiosInUnison)) return FindButton(stateName);
  const auto found = m_buttonsByState.find(stateName);
  if (found == m_buttonsByState.end()) return nullptr;
  for (CRadioButton* button : found->second) {
    // Outside unison, a button that already has a widget is passed over, and the export text must
    // match as well as the state name.
    if (button->GetWidgets().empty() && widget.GetOnStateText() == button->GetExportText().value_or(u"")) return button;
  }
  return nullptr;
}

void CRadioButtonField::AddWidget(CWidgetAnnotation* widget, CPage_new* page) {
  const std::vector<std::string> states = widget ? widget->GetAppearanceStateNames() : std::vector<std::string>();
  // Null ends up here too, as its list of states is empty. A refused widget reaches neither a
  // button nor the base class.
  if (states.size() != kStateCount) return TraceProblem("Invalid radio button widget.");
  // Off may come first or second.
  const std::string& onName = states[0] == kOffState ? states[1] : states[0];
  CRadioButton* button = FindButtonFor(*widget, onName);
  if (!button) return TraceProblem("Failed to assign copied widget to radio button.");

  button->AddWidget(widget, page);
  m_outdatedButtons.push_back(button);
  // The widget follows the selection and not the reverse: a copy that is on goes Off if its button
  // is not selected, and one that is Off is turned on if it is.
  if (!button->IsSelected()) {
    widget->SetAppearanceState(kOffState);
  } else if (widget->GetAppearanceState() == kOffState) {
    widget->SetAppearanceState(onName);
  }
  CButtonField::AddWidget(widget, page);
}

void CRadioButtonField::AddWidgetPage(CWidgetAnnotation* widget, CPage_new* page) {
  CButtonField::AddWidgetPage(widget, page);
  // The list is emptied before the loop starts, so each button is updated once per entry and not
  // again for the next page.
  for (CRadioButton* button : std::exchange(m_outdatedButtons, {})) button->UpdateWidgets();
  if (widget) widget->Save(m_document);
}

}  // namespace PDF
