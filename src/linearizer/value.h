// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "linearizer/tokens.h"

namespace PDL {

struct PDValue;
struct PDAttr;

// The entries of a dictionary, in the order in which they were first set. Keys are tokens, with their slash. An empty
// table holds no memory, as most values of a file are no dictionary.
class PDAttrTable {
 public:
  PDAttrTable();
  PDAttrTable(const PDAttrTable& other);
  PDAttrTable(PDAttrTable&&) noexcept;
  PDAttrTable& operator=(PDAttrTable other) noexcept;
  ~PDAttrTable();

  // Null when there is no such entry. A key without a slash is compared with the decoded keys.
  const PDValue* Get(std::string_view key) const;
  void Set(std::string_view key, PDValue value);
  void Remove(std::string_view key);
  template <class Predicate>
  void RemoveIf(Predicate isUnwanted);

  // The keys must not be changed through the iterators.
  std::vector<PDAttr>::iterator begin();
  std::vector<PDAttr>::iterator end();
  std::vector<PDAttr>::const_iterator begin() const;
  std::vector<PDAttr>::const_iterator end() const;
  bool IsEmpty() const;

 private:
  struct CEntries;

  // The number of entries when there is no such key.
  size_t Find(std::string_view key) const;

  std::unique_ptr<CEntries> m_entries;
};

// The bytes of a stream. They are held apart, so that the many values that are no stream stay small.
class PDStreamBytes {
 public:
  PDStreamBytes() = default;
  PDStreamBytes(const PDStreamBytes& other)
      : m_bytes(other.m_bytes ? std::make_unique<PDString>(*other.m_bytes) : nullptr) {}
  PDStreamBytes(PDStreamBytes&&) noexcept = default;
  PDStreamBytes& operator=(PDStreamBytes other) noexcept {
    m_bytes = std::move(other.m_bytes);
    return *this;
  }
  PDStreamBytes& operator=(PDString bytes) {
    m_bytes = std::make_unique<PDString>(std::move(bytes));
    return *this;
  }
  PDStreamBytes& operator=(std::string_view bytes) { return *this = PDString(bytes); }

  explicit operator bool() const { return m_bytes != nullptr; }
  PDString& operator*() { return *m_bytes; }
  const PDString& operator*() const { return *m_bytes; }
  PDString* operator->() { return m_bytes.get(); }
  const PDString* operator->() const { return m_bytes.get(); }
  friend bool operator==(const PDStreamBytes& stream, std::string_view bytes) { return stream && *stream == bytes; }

 private:
  std::unique_ptr<PDString> m_bytes;
};

// A node of a value tree, which owns all beneath it. A stream is a dictionary with bytes.
struct PDValue {
  enum class TType { None, Token, Integer, Reference, Array, Dictionary, String };

  static PDValue FromInt(TType type, int64_t number) { return {type, number}; }
  static PDValue FromText(std::string_view text) {
    return {text.starts_with('(') ? TType::String : TType::Token, 0, PDString(text)};
  }

  bool Is(TType other) const { return type == other; }
  bool IsToken(std::string_view token) const { return type == TType::Token && text == token; }
  // The entry, or a value of the type None.
  const PDValue& operator[](std::string_view key) const;
  explicit operator bool() const { return type != TType::None; }

  int64_t GetLong() const { return type == TType::Token ? PDAtol(text) : number; }
  int32_t GetInt() const;
  double GetReal() const { return type == TType::Integer ? static_cast<double>(number) : PDAtof(text); }

  // Also sets Length, and sets or removes Filter.
  void AssignStream(PDString bytes, std::string_view filter);
  void SetStreamBytes(PDString bytes);

  // Calls `visit` for this value and all beneath it, parents first.
  template <class Visitor>
  void ForEachValue(Visitor&& visit);

  TType type = TType::None;
  int64_t number = 0;  // Of an integer, or the object that a reference names.
  PDString text;       // Of a name, keyword, real or string, as it is written.
  std::vector<PDValue> elements;
  PDAttrTable table;
  PDStreamBytes stream;
};

struct PDAttr {
  PDString key;
  PDValue value;
};

struct PDAttrTable::CEntries {
  std::vector<PDAttr> list;
  std::unique_ptr<std::unordered_map<PDString, size_t>> index;  // Only for large tables.
};

template <class Predicate>
void PDAttrTable::RemoveIf(Predicate isUnwanted) {
  if (!m_entries) return;
  std::erase_if(m_entries->list, isUnwanted);
  m_entries->index.reset();
}

inline std::vector<PDAttr>::iterator PDAttrTable::begin() {
  return m_entries ? m_entries->list.begin() : std::vector<PDAttr>::iterator();
}
inline std::vector<PDAttr>::iterator PDAttrTable::end() {
  return m_entries ? m_entries->list.end() : std::vector<PDAttr>::iterator();
}
inline std::vector<PDAttr>::const_iterator PDAttrTable::begin() const {
  return m_entries ? m_entries->list.cbegin() : std::vector<PDAttr>::const_iterator();
}
inline std::vector<PDAttr>::const_iterator PDAttrTable::end() const {
  return m_entries ? m_entries->list.cend() : std::vector<PDAttr>::const_iterator();
}
inline bool PDAttrTable::IsEmpty() const { return !m_entries || m_entries->list.empty(); }

template <class Visitor>
void PDValue::ForEachValue(Visitor&& visit) {
  visit(*this);
  for (PDValue& element : elements) element.ForEachValue(visit);
  for (PDAttr& entry : table) entry.value.ForEachValue(visit);
}

enum class TObjectClass { Pages, Page, Other };
TObjectClass PDClassifyType(const PDValue& value);

// An indirect object.
struct PDObj {
  int32_t number = 0;
  int32_t generation = 0;
  PDValue value;
};

// ISO 32000-1, Annex C, leaves no room for more.
inline constexpr int64_t kMaxObjectNumber = 9'999'999;

}  // namespace PDL
