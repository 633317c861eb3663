// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/objects/object_ptr.h"

namespace PDF {

// An optional-content group, or a label from the Order array.
class COCG {
 public:
  static constexpr int kNotInOrder = -1;

  explicit COCG(CObjectPtr object);

  const CObjectPtr& GetObject() const { return m_object; }
  const CTextString& GetName() const { return m_name; }
  // True for a label, and for whatever else is no dictionary.
  bool IsMissing() const { return !m_object.IsDictionary(); }

  bool IsOn() const { return m_on; }
  void SetState(bool on) { m_on = on; }
  // The depth in the Order array, from 0.
  int GetLevel() const { return m_level; }
  void SetLevel(int level) { m_level = level; }
  bool IsLocked() const { return m_locked; }
  // All members of its radio-button group, itself included; empty if it is in none.
  std::span<COCG* const> GetRadioGroup() const;

 private:
  friend class COptionalContent;

  CObjectPtr m_object;
  CTextString m_name;
  int m_level = kNotInOrder;
  bool m_on;
  bool m_locked = false;
  std::shared_ptr<const std::vector<COCG*>> m_radioGroup;
  bool m_keptOn = false;
};

enum class TUsageEvent { View, Print };

// The groups of a document in the order of its default configuration, with their states (ISO 32000-1, 8.11). Changes
// stay in memory.
class COptionalContent {
 public:
  void Load(const CObjectPtr& properties);
  void Clear();

  int GetCount() const { return static_cast<int>(m_entries.size()); }
  COCG* GetAt(int index) const { return index >= 0 && index < GetCount() ? m_entries[index].get() : nullptr; }
  // The first entry for this object, or null.
  COCG* Find(const CObjectPtr& object) const;

  // Sets the states that the configuration's usage applications ask for.
  void ApplyUsage(TUsageEvent event);
  // Of a group or a membership dictionary.
  bool IsVisible(const CObjectPtr& object) const;
  // From now on, what the states of this moment show stays visible whatever the states become, so that showing hidden
  // groups cannot hide what a membership dictionary shows while they are hidden.
  void KeepShownContentVisible();

 private:
  enum class TStates { Current, Kept };
  struct CExpressionWalk;
  bool IsVisibleIn(const CObjectPtr& object, TStates states) const;
  bool IsOnIn(const CObjectPtr& group, TStates states) const;
  bool IsExpressionVisible(const CObjectPtr& expression, CExpressionWalk& walk) const;
  bool IsOperationVisible(const CObjectPtr& operation, CExpressionWalk& walk) const;
  void LoadOCGOrder(const CObjectPtr& order);
  void LoadStates();
  void LoadRadioGroups();
  std::span<COCG* const> FindAll(const CObjectPtr& object) const;

  CObjectPtr m_configuration;
  std::vector<std::unique_ptr<COCG>> m_entries;
  std::unordered_map<const CObject*, std::vector<COCG*>> m_entriesByObject;
  bool m_keepsShownContent = false;
};

bool ArrayContainsName(const CObjectPtr& array, std::string_view name);

}  // namespace PDF
