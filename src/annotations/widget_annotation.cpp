// SPDX-License-Identifier: Apache-2.0
#include "annotations/widget_annotation.h"

#include <utility>

#include "annotations/entries.h"
#include "base/scoped_value.h"
#include "pdf/objects/inherited_value.h"

namespace PDF {
namespace {

constexpr std::string_view kFieldKeys[] = {"FT", "Kids", "T",  "TU",  "TM",     "Ff", "V", "DV",   "AA", "DA",
                                           "Q",  "DS",   "RV", "Opt", "MaxLen", "TI", "I", "Lock", "SV"};

// The number of states that have an appearance; a normal appearance that is one stream draws one state.
int CountDrawnStates(const CObjectPtr& states) {
  if (states.IsStream()) return 1;
  int drawn = 0;
  for (const auto& [name, appearance] : states.Entries()) drawn += appearance.IsStream() ? 1 : 0;
  return drawn;
}

}  // namespace

CWidgetAnnotation::CWidgetAnnotation(CObjectPtr parentField)
    : CAnnotation("Widget", TAnnotationSubtype::Widget), m_parentField(std::move(parentField)) {
  UseBorderStyle();
}

bool CWidgetAnnotation::CreateStateAppearance(TAppearanceKind kind, TAppearanceState state) {
  if (GetFieldType() != TFieldType::Button || GetFieldFlags().Has(TFieldFlag::Pushbutton) || !state) return false;
  const ZEB::CScopedValue singleState(m_drawingSingleState, true);
  return CreateAppearance(kind, state, TAppearanceFonts::Standard);
}

void CWidgetAnnotation::SetAppearanceCharacteristics(ZEB::CObjectPtr<CAppearanceCharacts> characteristics) {
  m_characteristics = std::move(characteristics);
  MarkChanged();
}

CObjectPtr CWidgetAnnotation::GetFieldDictionary() const {
  const CObjectPtr dictionary = MakeDictionary();
  for (const std::string_view key : kFieldKeys) {
    if (CObjectPtr value = m_object[key]) dictionary.AddEntry(key, std::move(value));
  }
  return dictionary;
}

void CWidgetAnnotation::LoadEntries() {
  CAnnotation::LoadEntries();
  SetHighlightMode(m_object["H"].GetName());
  SetAction(m_object["A"]);
  m_parentField = m_object["Parent"];
  RepairButtonState();
  if (const CObjectPtr characteristics = m_object["MK"]; characteristics.IsDictionary()) {
    m_characteristics = ZEB::MakeObject<CAppearanceCharacts>();
    m_characteristics->Load(characteristics);
  }
}

// A button whose AS selects no appearance takes its state from the value of its field.
void CWidgetAnnotation::RepairButtonState() {
  const TAppearanceState state = GetAppearanceState();
  if (GetAppearance(TAppearanceKind::Normal, state) || GetFieldType() != TFieldType::Button) return;

  const TFieldFlags flags = GetFieldFlags();
  const CObjectPtr states = m_object["AP"]["N"];
  if (flags.Has(TFieldFlag::Radio)) {
    // A group of one button may be merged with its widget.
    const CObjectPtr value = PDF::GetInheritedFieldValue(m_parentField ? m_parentField : m_object, "V", GetAcroForm());
    if (!states.IsDictionary()) {
      // A button without value, state or appearance is off (ISO 32000-1, 12.7.4.2.4), as a check box is.
      if (!value && !state && !states) SetAppearanceState(kOffState);
      return;
    }
    SetAppearanceState(value.IsName() && states[value.GetName()].IsStream() ? value.GetName() : kOffState);
  } else if (!flags.Has(TFieldFlag::Pushbutton) && !(state && HasAppearanceState(*state))) {
    // Readers show a box off where its AS says so, also without an appearance for that state, and on where AS names
    // another state without one. The check boxes of one field may each have an on state of their own. Readers show a
    // box without AS that draws several states in none of them: where the value names none of them either, the box is
    // off, rather than shown on in a state it lacks. A box that draws one state only is shown in it by some readers
    // and in none by others, and takes the value.
    const CObjectPtr value = GetInheritedFieldValue("V", GetAcroForm());
    // A box without value or state that draws none is off (ISO 32000-1, 12.7.4.2.3), also where AP names states
    // without an appearance.
    if (!value && !state && CountDrawnStates(states) == 0) SetAppearanceState(kOffState);
    if (!value.IsName() || state == kOffState) return;
    const bool drawsOtherStates =
        !state && states.IsDictionary() && !states[value.GetName()].IsStream() && CountDrawnStates(states) > 1;
    SetAppearanceState(drawsOtherStates ? kOffState : value.GetName());
  }
}

// The entries of the field, and AA, are never copied out of the dictionary: a field that shares it changes them there.
void CWidgetAnnotation::SaveEntries() {
  CAnnotation::SaveEntries();
  if (m_parentField && !m_object["Parent"]) m_object.AddEntry("Parent", m_parentField);
  SaveHighlightMode();
  WriteEntry(m_object, "A", GetAction());
  if (m_characteristics) WriteEntry(m_object, "MK", m_characteristics->Save(GetDocument()));
}

}  // namespace PDF
