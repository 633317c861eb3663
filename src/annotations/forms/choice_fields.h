// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "annotations/forms/terminal_field.h"

namespace PDF {

// An element of Opt.
class CChoiceItem final : public ZEB::CObject {
 public:
  // An empty exportValue means that the item has none and is known by its text.
  CChoiceItem(uint32_t index, std::u16string text, std::u16string exportValue)
      : m_index(index), m_text(std::move(text)), m_exportValue(std::move(exportValue)) {}

  bool IsValid() const override { return true; }

  uint32_t GetIndex() const { return m_index; }
  const std::u16string& GetText() const { return m_text; }
  std::optional<std::u16string_view> GetExportValue() const;
  // What V holds while the item is selected.
  const std::u16string& GetValue() const { return m_exportValue.empty() ? m_text : m_exportValue; }

 private:
  uint32_t m_index;
  std::u16string m_text;
  std::u16string m_exportValue;
};

using TChoiceItems = std::vector<ZEB::CObjectPtr<CChoiceItem>>;

// ISO 32000-1, 12.7.4.4.
class CChoiceField : public CTerminalFormField {
 public:
  // Derived classes call this first, since they look up V among the items it reads.
  bool LoadField() override;
  CObjectPtr StoreField() override;

  const TChoiceItems& GetItems() const { return m_items; }
  // The first one with that value, or null.
  CChoiceItem* FindItem(std::u16string_view value) const;

 protected:
  using CTerminalFormField::CTerminalFormField;

  // The StoreField of a list or combo box asks this first and returns the dictionary untouched if
  // nothing has changed.
  bool NeedsStoring() const final { return IsModified(); }

 private:
  // Keeps the items alive for the map below and for the plain pointer in CComboBoxField.
  TChoiceItems m_items;
  // The keys are views of the strings inside the items, so an entry must not outlive its item, nor
  // may the item's value change.
  std::unordered_map<std::u16string_view, CChoiceItem*> m_itemsByValue;
};

class CListBoxField final : public CChoiceField {
 public:
  CListBoxField(CSubForm* parent, const CObjectPtr& dictionary) : CChoiceField(parent, dictionary) {}

  TFieldKind GetFieldKind() const override { return TFieldKind::ListBox; }
  bool LoadField() override;
  CObjectPtr StoreField() override;

  int32_t GetTopIndex() const { return m_topIndex; }
  const TChoiceItems& GetSelectedItems() const { return m_selectedItems; }
  // Storing skips those that are not items of this field.
  void SetSelectedItems(TChoiceItems items);

 private:
  // Adds to the selection and does not replace it. A value that no item has is traced and skipped.
  void Select(const CObjectPtr& value);
  void StoreSelection() const;

  int32_t m_topIndex = 0;
  // In the order of V after loading. The pointers share ownership, so the list may hold items that
  // are not in m_items.
  TChoiceItems m_selectedItems;
};

class CComboBoxField final : public CChoiceField {
 public:
  CComboBoxField(CSubForm* parent, const CObjectPtr& dictionary) : CChoiceField(parent, dictionary) {}

  TFieldKind GetFieldKind() const override { return TFieldKind::ComboBox; }
  bool LoadField() override;
  CObjectPtr StoreField() override;

  // Null if there is none.
  CChoiceItem* GetSelectedItem() const { return m_selectedItem; }
  // The value, if it is that of no item.
  const std::u16string& GetEditText() const { return m_editText; }

 private:
  // Points into the items of the base class and does not own the item.
  CChoiceItem* m_selectedItem = nullptr;
  // Filled by loading only if no item has the value of V, and stored only if no item is selected.
  std::u16string m_editText;
};

}  // namespace PDF
