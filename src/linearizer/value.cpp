// SPDX-License-Identifier: Apache-2.0
#include "linearizer/value.h"

#include <algorithm>

namespace PDL {

// Keeps the entries of a dictionary in one ordered list, beside which Find builds a hash index
// once there are more than 32 of them. Get and Set go through Find, and the lookup and stream
// methods of PDValue go through those. The index holds positions in the list, so whatever removes
// or reorders entries must drop it, while appending need not.
PDAttrTable::PDAttrTable() = default;
PDAttrTable::PDAttrTable(const PDAttrTable& other)
    : m_entries(other.IsEmpty() ? nullptr : std::make_unique<CEntries>(CEntries{other.m_entries->list, nullptr})) {}
PDAttrTable::PDAttrTable(PDAttrTable&&) noexcept = default;
PDAttrTable::~PDAttrTable() = default;

PDAttrTable& PDAttrTable::operator=(PDAttrTable other) noexcept {
  // The parameter already owns its entries, so a table can be assigned to itself, or from a value
  // nested within it.
  m_entries = std::move(other.m_entries);
  if (m_entries) m_entries->index.reset();
  return *this;
}

size_t PDAttrTable::Find(std::string_view key) const {
  constexpr size_t kLargestUnindexed = 32;
  if (!m_entries) return 0;
  const std::vector<PDAttr>& list = m_entries->list;
  if (!key.starts_with('/')) {
    return std::ranges::find(list, key, [](const PDAttr& entry) { return PDDecodeName(entry.key); }) - list.begin();
  }
  if (list.size() <= kLargestUnindexed) return std::ranges::find(list, key, &PDAttr::key) - list.begin();

  auto& index = m_entries->index;
  if (!index) index = std::make_unique<std::unordered_map<PDString, size_t>>();
  // Only the tail is added: with 33 entries indexed and one more appended by Set, the loop runs
  // for i = 33 alone. This relies on distinct keys, as the size of the index stands for the number
  // of entries seen.
  for (size_t i = index->size(); i < list.size(); ++i) index->emplace(list[i].key, i);
  const auto found = index->find(PDString(key));
  return found == index->end() ? list.size() : found->second;
}

const PDValue* PDAttrTable::Get(std::string_view key) const {
  const size_t index = Find(key);
  return m_entries && index < m_entries->list.size() ? &m_entries->list[index].value : nullptr;
}

void PDAttrTable::Set(std::string_view key, PDValue value) {
  if (!m_entries) m_entries = std::make_unique<CEntries>();
  std::vector<PDAttr>& list = m_entries->list;
  const size_t index = Find(key);
  // The value was passed by value, so one taken from this same table survives when the list
  // reallocates.
  if (index == list.size()) list.push_back({PDString(key)});
  list[index].value = std::move(value);
}

void PDAttrTable::Remove(std::string_view key) {
  RemoveIf([key](const PDAttr& entry) { return entry.key == key; });
}

const PDValue& PDValue::operator[](std::string_view key) const {
  // A missing key yields this shared value, whose own table is empty, so lookups can be chained
  // without checks.
  static const PDValue kNone;
  const PDValue* value = table.Get(key);
  return value ? *value : kNone;
}

int32_t PDValue::GetInt() const { return static_cast<int32_t>(GetLong()); }

void PDValue::SetStreamBytes(PDString bytes) {
  // The size must be read before the move below.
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
