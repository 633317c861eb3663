// SPDX-License-Identifier: Apache-2.0
#include <optional>

#include "annotations/forms/button_fields.h"
#include "annotations/forms/choice_fields.h"
#include "annotations/forms/sub_form.h"
#include "annotations/forms/text_fields.h"
#include "base/trace.h"
#include "pdf/objects/inherited_value.h"
#include "pdf/schema/contexts.h"

namespace PDF {
namespace {

std::optional<std::string> GetFirstStateName(const CObjectPtr& widget) {
  const CObjectPtr states = widget["AP"]["N"];
  // A stream is a single appearance for the widget and has no state names.
  if (states.IsStream()) return std::nullopt;
  for (const auto& [name, stream] : states.Entries()) return std::string(name);
  return std::nullopt;
}

// The widgets of a check box all have the same states.
bool KidsDifferInStates(const CObjectPtr& kids) {
  std::optional<std::string> first;
  for (const CObjectPtr& kid : kids.Elements()) {
    const std::optional<std::string> name = GetFirstStateName(kid);
    // One kid without named states ends the comparison, and the field counts as a check box.
    if (!name) return false;
    // Kids whose first states are 1 and 2 differ, which suggests separate choices. A lone kid, or
    // none, has nothing to differ from.
    if (first && name != first) return true;
    first = name;
  }
  return false;
}

TFieldKind ClassifyButton(const CObjectPtr& dictionary, TFieldFlags flags) {
  // Pushbutton is tested first and wins if Radio is set as well. The kids are consulted only if
  // both flags are clear.
  if (flags.Has(TFieldFlag::Pushbutton)) return TFieldKind::PushButton;
  if (flags.Has(TFieldFlag::Radio)) return TFieldKind::RadioButton;
  if (!KidsDifferInStates(dictionary["Kids"])) return TFieldKind::CheckBox;
  ZEB::TraceError(kFormsComponent, "Radio button field has missing Radio flag.");
  return TFieldKind::RadioButton;
}

ZEB::CObjectPtr<CFormField> NewField(TFieldKind kind, CSubForm* parent, const CObjectPtr& dictionary) {
  switch (kind) {
    case TFieldKind::SubForm:
      return ZEB::MakeObject<CSubForm>(parent, dictionary);
    case TFieldKind::GeneralText:
      return ZEB::MakeObject<CGeneralTextField>(parent, dictionary);
    case TFieldKind::CombText:
      return ZEB::MakeObject<CCombTextField>(parent, dictionary);
    case TFieldKind::PushButton:
      return ZEB::MakeObject<CPushButtonField>(parent, dictionary);
    case TFieldKind::CheckBox:
      return ZEB::MakeObject<CCheckBoxField>(parent, dictionary);
    case TFieldKind::RadioButton:
      return ZEB::MakeObject<CRadioButtonField>(parent, dictionary);
    case TFieldKind::ListBox:
      return ZEB::MakeObject<CListBoxField>(parent, dictionary);
    case TFieldKind::ComboBox:
      return ZEB::MakeObject<CComboBoxField>(parent, dictionary);
    default:
      // Kinds without a class here, such as AcroForm and Other, give null, which CreateField
      // passes on.
      return {};
  }
}

}  // namespace

TFieldKind CFormField::Classify(const CObjectPtr& dictionary) {
  // An entry called Fields marks the root of the form, so it is tested before the dictionary is
  // resolved as a field.
  if (dictionary["Fields"]) return TFieldKind::AcroForm;

  const CTX::IContext* context = CTX::ResolveFormField(dictionary);
  // Contexts are told apart by address. Signatures must be caught before the next test, which
  // takes everything that is not one of its two terminal contexts for a sub-form.
  if (context == &CTX::CSignatureFormField || context == &CTX::CSigFieldWidgetAnnot) return TFieldKind::Other;
  if (context != &CTX::CTerminalFormField && context != &CTX::CFormFieldWidgetAnnot) return TFieldKind::SubForm;

  // The discriminator above has already traced a Parent chain that loops.
  const CObjectPtr type = GetInheritedFieldValue(dictionary, "FT", {}, TLoopTrace::Silent);
  // Like FT, the flags may come from an ancestor, so a kid without its own Ff is still classified
  // by those of its parent.
  const auto flags = TFieldFlags::FromBits(
      static_cast<uint32_t>(GetInheritedFieldValue(dictionary, "Ff", {}, TLoopTrace::Silent).GetInteger64Value()));
  // The type picks the family and one flag the variant: Ch with Combo is a combo box, without it a
  // list box.
  if (type.EqualsName("Tx")) return flags.Has(TFieldFlag::Comb) ? TFieldKind::CombText : TFieldKind::GeneralText;
  if (type.EqualsName("Btn")) return ClassifyButton(dictionary, flags);
  if (type.EqualsName("Ch")) return flags.Has(TFieldFlag::Combo) ? TFieldKind::ComboBox : TFieldKind::ListBox;
  return TFieldKind::Other;
}

ZEB::CObjectPtr<CFormField> CFormField::CreateField(CSubForm* parent, const CObjectPtr& dictionary) {
  // A dictionary without a name of its own does not become a field.
  if (!dictionary["T"].IsString()) return {};
  // The parent may refuse the dictionary, and is asked before a field is created for it.
  if (parent && !parent->Admit(dictionary)) return {};

  const ZEB::CObjectPtr<CFormField> field = NewField(Classify(dictionary), parent, dictionary);
  // Loading is separate from construction because a virtual call in the base constructor would not
  // reach the override of the derived class. A null field is returned as it is.
  if (!field || field->LoadField()) return field;
  // Loading can fail late, for example in a combo box whose V is a number, when the field has
  // already been constructed with its parent. It is detached before it is given up.
  field->Detach();
  return {};
}

}  // namespace PDF
