// SPDX-License-Identifier: Apache-2.0
#include "annotations/forms/choice_fields.h"

#include "annotations/entries.h"
#include "base/trace.h"

namespace PDF {
namespace {

ZEB::CObjectPtr<CChoiceItem> ReadItem(const CObjectPtr& option, uint32_t index) {
  // A pair holds the export value first and the text second, while the constructor takes them the
  // other way round: [(de) (German)] gives the text German and the export value de. Any other
  // option is its own text.
  if (option.IsArray() && option.GetSize() == 2) {
    return ZEB::MakeObject<CChoiceItem>(index, option[1].GetText(), option[0].GetText());
  }
  return ZEB::MakeObject<CChoiceItem>(index, option.GetText(), std::u16string());
}

// The reverse of ReadItem: a pair if there is an export value, otherwise the plain text.
CObjectPtr MakeOption(const CChoiceItem& item) {
  const CObjectPtr text = MakeTextString(item.GetText());
  const std::optional<std::u16string_view> exportValue = item.GetExportValue();
  return exportValue ? MakeArray({MakeTextString(*exportValue), text}) : text;
}

}  // namespace

std::optional<std::u16string_view> CChoiceItem::GetExportValue() const {
  // Empty means none, so a pair with an empty export value is stored as plain text.
  if (m_exportValue.empty()) return std::nullopt;
  return m_exportValue;
}

bool CChoiceField::LoadField() {
  if (!CTerminalFormField::LoadField()) return false;
  const CObjectPtr options = m_object["Opt"];
  for (const CObjectPtr& option : options.Elements()) {
    // The size before the insertion is the position of the new item. StoreSelection relies on an
    // item's index being its place in m_items.
    const auto& item = m_items.emplace_back(ReadItem(option, static_cast<uint32_t>(m_items.size())));
    // emplace keeps the entry that is already there, so the first of several items with equal
    // values is the one found. The key is a view into the item, which stays put when the vector
    // grows because the vector holds only pointers.
    m_itemsByValue.emplace(item->GetValue(), item.Get());
  }
  return true;
}

CObjectPtr CChoiceField::StoreField() {
  if (!CTerminalFormField::StoreField()) return {};
  m_object.AddEntry("FT", MakeName("Ch"));
  const CObjectPtr options = MakeArray();
  // Opt is built anew from the items, in their order, so that the indices stay valid.
  for (const auto& item : m_items) options.Add(MakeOption(*item));
  WriteEntry(m_object, "Opt", m_items.empty() ? CObjectPtr() : options);
  return m_object;
}

CChoiceItem* CChoiceField::FindItem(std::u16string_view value) const {
  const auto found = m_itemsByValue.find(value);
  return found == m_itemsByValue.end() ? nullptr : found->second;
}

bool CListBoxField::LoadField() {
  if (!CChoiceField::LoadField()) return false;
  const CObjectPtr value = m_object["V"];
  // V is a single string or an array with one element for each selected item.
  if (value.IsString()) Select(value);
  for (const CObjectPtr& element : value.Elements()) Select(element);
  m_topIndex = m_object["TI"].GetIntegerValue();

  SetModified(false);
  // Several selected items are all kept and the flag is adjusted to them. This follows
  // SetModified(false), which would otherwise clear a change recorded by AddFlags.
  if (m_selectedItems.size() > 1 && IsFlagClear(TFieldFlag::MultiSelect)) {
    ZEB::TraceError(kFormsComponent,
                    "More than one selected item in choice field but MultiSelect field flag is not set.");
    AddFlags(TFieldFlag::MultiSelect);
  }
  return true;
}

void CListBoxField::Select(const CObjectPtr& value) {
  if (CChoiceItem* item = FindItem(value.GetText())) {
    m_selectedItems.emplace_back(item);
  } else {
    // The value is dropped, so it will be absent from V the next time the field is stored.
    ZEB::TraceError(kFormsComponent, "Selected item in choice field not found in Opt array.");
  }
}

void CListBoxField::SetSelectedItems(TChoiceItems items) {
  m_selectedItems = std::move(items);
  MarkChanged();
}

CObjectPtr CListBoxField::StoreField() {
  if (!m_object || !NeedsStoring()) return m_object;
  if (!CChoiceField::StoreField()) return {};
  if (GetItems().empty()) {
    m_object.DeleteEntry("TI");
    m_object.DeleteEntry("I");
  } else {
    if (m_topIndex != 0) m_object.AddEntry("TI", MakeInteger(m_topIndex));
    StoreSelection();
  }
  SetModified(false);
  return m_object;
}

void CListBoxField::StoreSelection() const {
  const CObjectPtr values = MakeArray();
  const CObjectPtr indices = MakeArray();
  for (const auto& item : m_selectedItems) {
    // SetSelectedItems takes any items, so null and items of another field are sorted out here.
    // The index alone would not do, as another field has an item with the same one.
    if (!item || item->GetIndex() >= GetItems().size() || GetItems()[item->GetIndex()] != item) {
      ZEB::TraceError(kFormsComponent, "Choice item not found while storing list box field.");
      continue;
    }
    // Value and index are added together, so both arrays stay parallel: with the items a, b and c,
    // selecting a and c gives the values a, c and the indices 0, 2.
    values.Add(MakeTextString(item->GetValue()));
    indices.Add(MakeInteger(item->GetIndex()));
  }
  WriteEntry(m_object, "V", m_selectedItems.empty() ? CObjectPtr() : values);
  WriteEntry(m_object, "I", m_selectedItems.empty() ? CObjectPtr() : indices);
}

bool CComboBoxField::LoadField() {
  if (!CChoiceField::LoadField()) return false;
  if (CObjectPtr value = m_object["V"]; !value.IsNull()) {
    // An array with one element is treated as that element. Any other V that is not a string makes
    // loading fail, and CreateField then returns no field.
    if (value.IsArray() && value.GetSize() == 1) value = value[0];
    if (!value.IsString()) {
      ZEB::TraceError(kFormsComponent, "Choice field's ComboBox flag is set but V does not contain a text string");
      return false;
    }
    m_selectedItem = FindItem(value.GetText());
    // A text that matches no item is one typed by the user or left over from another list, and is
    // kept as it is.
    if (!m_selectedItem) m_editText = value.GetText();
  }
  SetModified(false);
  return true;
}

CObjectPtr CComboBoxField::StoreField() {
  if (!m_object || !NeedsStoring()) return m_object;
  if (!CChoiceField::StoreField()) return {};
  // A selected item takes precedence over the edit text. With neither, null is passed for V.
  const bool hasValue = m_selectedItem || !m_editText.empty();
  WriteEntry(m_object, "V",
             hasValue ? MakeTextString(m_selectedItem ? m_selectedItem->GetValue() : m_editText) : CObjectPtr());
  SetModified(false);
  return m_object;
}

}  // namespace PDF
