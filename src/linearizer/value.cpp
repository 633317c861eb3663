// SPDX-License-Identifier: Apache-2.0
#include "linearizer/value.h"

#include <algorithm>

namespace PDL {

PDAttrTable::PDAttrTable() = default;
PDAttrTable::PDAttrTable(const PDAttrTable& other) : m_entries(other.m_entries) {}
PDAttrTable::PDAttrTable(PDAttrTable&&) noexcept = default;
PDAttrTable::~PDAttrTable() = default;

PDAttrTable& PDAttrTable::operator=(PDAttrTable other) noexcept {
  m_entries = std::move(other.m_entries);
  m_index.reset();
  return *this;
}

size_t PDAttrTable::Find(std::string_view key) const {
  constexpr size_t kLargestUnindexed = 32;
  if (!key.starts_with('/')) {
    return std::ranges::find(m_entries, key, [](const PDAttr& entry) { return PDDecodeName(entry.key); }) -
           m_entries.begin();
  }
  if (m_entries.size() <= kLargestUnindexed) return std::ranges::find(m_entries, key, &PDAttr::key) - m_entries.begin();

  if (!m_index) m_index = std::make_unique<std::unordered_map<PDString, size_t>>();
  for (size_t i = m_index->size(); i < m_entries.size(); ++i) m_index->emplace(m_entries[i].key, i);
  const auto found = m_index->find(PDString(key));
  return found == m_index->end() ? m_entries.size() : found->second;
}

const PDValue* PDAttrTable::Get(std::string_view key) const {
  const size_t index = Find(key);
  return index < m_entries.size() ? &m_entries[index].value : nullptr;
}

void PDAttrTable::Set(std::string_view key, PDValue value) {
  const size_t index = Find(key);
  if (index == m_entries.size()) m_entries.push_back({PDString(key)});
  m_entries[index].value = std::move(value);
}

void PDAttrTable::Remove(std::string_view key) {
  RemoveIf([key](const PDAttr& entry) { return entry.key == key; });
}

const PDValue& PDValue::operator[](std::string_view key) const {
  static const PDValue kNone;
  const PDValue* value = table.Get(key);
  return value ? *value : kNone;
}

int32_t PDValue::GetInt() const { return static_cast<int32_t>(GetLong()); }

void PDValue::SetStreamBytes(PDString bytes) {
  table.Set("/Length", FromInt(TType::Integer, std::ssize(bytes)));
  stream = std::move(bytes);
}

void PDValue::AssignStream(PDString bytes, std::string_view filter) {
  if (type != TType::Dictionary) return PDPrintf("PDValue::AssignStream: not a dictionary\n");
  SetStreamBytes(std::move(bytes));
  if (filter.empty()) {
    table.Remove("/Filter");
  } else {
    table.Set("/Filter", FromText(filter));
  }
}

TObjectClass PDClassifyType(const PDValue& value) {
  const PDValue& type = value["/Type"];
  return type.IsToken("/Pages")  ? TObjectClass::Pages
         : type.IsToken("/Page") ? TObjectClass::Page
                                 : TObjectClass::Other;
}

}  // namespace PDL
