// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/object.h"
#include "base/string.h"

namespace ZEB {

// What a key is looked up by: a view for text, so that a search allocates nothing.
template <class Key>
using TKeyView =
    std::conditional_t<std::derived_from<Key, std::string>, std::string_view,
                       std::conditional_t<std::derived_from<Key, std::u16string>, std::u16string_view, Key>>;

// A hash map that iterates in the order of insertion: for (const auto& [key, value] : map). Replacing a value keeps its
// place. Iterators survive insertion and removal; references to entries do not survive insertion.
template <class Key, class Value>
class CBasicMap {
 public:
  using TView = TKeyView<Key>;
  using TEntry = std::pair<Key, Value>;

  template <class Map, class Entry>
  class CIterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TEntry;
    using difference_type = ptrdiff_t;
    using pointer = Entry*;
    using reference = Entry&;

    CIterator() = default;
    CIterator(Map* map, size_t index) : m_map(map), m_index(map->SkipHoles(index)) {}

    Entry& operator*() const { return *m_map->m_entries[m_index]; }
    Entry* operator->() const { return &**this; }
    CIterator& operator++() { return *this = CIterator(m_map, m_index + 1); }
    CIterator operator++(int) { return std::exchange(*this, CIterator(m_map, m_index + 1)); }
    bool operator==(const CIterator& other) const { return m_index == other.m_index; }

   private:
    Map* m_map = nullptr;
    size_t m_index = 0;
  };
  using iterator = CIterator<CBasicMap, TEntry>;
  using const_iterator = CIterator<const CBasicMap, const TEntry>;

  CBasicMap() = default;
  CBasicMap(const CBasicMap&) = default;
  CBasicMap(CBasicMap&& other) noexcept { Swap(other); }
  CBasicMap& operator=(CBasicMap other) noexcept {
    Swap(other);
    return *this;
  }

  iterator begin() { return {this, 0}; }
  iterator end() { return {this, kEnd}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, kEnd}; }

  size_t GetCount() const { return m_count; }
  bool IsEmpty() const { return m_count == 0; }
  bool Contains(const TView& key) const { return FindIndex(key).has_value(); }

  // The number of the key's entry, which stays the same until the key is removed.
  std::optional<size_t> FindIndex(const TView& key) const {
    if (m_slots.empty()) return std::nullopt;
    const uint32_t index = m_slots[Probe(key)];
    return index == kFreeSlot ? std::nullopt : std::optional<size_t>(index);
  }

  // Null when the key is missing.
  const Value* Find(const TView& key) const {
    const std::optional<size_t> index = FindIndex(key);
    return index ? &m_entries[*index]->second : nullptr;
  }
  Value* Find(const TView& key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }

  // A copy of the value; an empty one when the key is missing.
  Value Lookup(const TView& key) const {
    const Value* value = Find(key);
    return value ? *value : Value();
  }

  // Adds or replaces; returns the number of the entry.
  size_t Insert(const TView& key, Value value) {
    const std::optional<size_t> index = FindIndex(key);
    if (!index) return Append(Key(key), std::move(value));
    std::swap(m_entries[*index]->second, value);
    return *index;
  }

  // Adds an empty value when the key is missing.
  Value& operator[](const TView& key) {
    const std::optional<size_t> found = FindIndex(key);
    const size_t index = found ? *found : Append(Key(key), Value());
    return m_entries[index]->second;
  }

  // Hands the value to the caller.
  std::optional<Value> RemoveKey(const TView& key) {
    const std::optional<size_t> index = FindIndex(key);
    if (!index) return std::nullopt;
    std::optional<Value> value(std::move(m_entries[*index]->second));
    m_entries[*index].reset();
    --m_count;
    return value;
  }

  void RemoveAll() { CBasicMap().Swap(*this); }

 private:
  static constexpr uint32_t kFreeSlot = UINT32_MAX;
  static constexpr size_t kEnd = SIZE_MAX;
  static constexpr size_t kFirstSlotCount = 32;

  void Swap(CBasicMap& other) noexcept {
    m_entries.swap(other.m_entries);
    m_slots.swap(other.m_slots);
    std::swap(m_count, other.m_count);
  }

  size_t SkipHoles(size_t index) const {
    while (index < m_entries.size() && !m_entries[index]) ++index;
    return index < m_entries.size() ? index : kEnd;
  }

  // The slot that holds the key, or the free one where it belongs.
  size_t Probe(const TView& key) const {
    // The standard hash of a pointer or an integer is the value itself, whose low bits are far from even.
    constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
    const size_t mask = m_slots.size() - 1;
    size_t slot = (std::hash<TView>()(key) * kGoldenRatio >> 32) & mask;
    for (; m_slots[slot] != kFreeSlot; slot = (slot + 1) & mask) {
      const std::optional<TEntry>& entry = m_entries[m_slots[slot]];
      if (entry && entry->first == key) break;
    }
    return slot;
  }

  size_t Append(Key key, Value value) {
    if (m_entries.size() >= m_slots.size() / 2) Grow();
    const size_t index = m_entries.size();
    m_entries.emplace_back(std::in_place, std::move(key), std::move(value));
    Link(index);
    ++m_count;
    return index;
  }

  void Link(size_t index) { m_slots[Probe(m_entries[index]->first)] = static_cast<uint32_t>(index); }

  void Grow() {
    m_slots = std::vector<uint32_t>(std::max(kFirstSlotCount, m_slots.size() * 2), kFreeSlot);
    for (size_t index = SkipHoles(0); index != kEnd; index = SkipHoles(index + 1)) Link(index);
  }

  std::vector<std::optional<TEntry>> m_entries;  // A removed entry leaves a hole.
  std::vector<uint32_t> m_slots;                 // Entry numbers; at most half are in use.
  size_t m_count = 0;
};

template <class Key, class T>
using CPtrMap = CBasicMap<Key, T*>;

template <class Key, class T>
using CObjectMap = CBasicMap<Key, CObjectPtr<T>>;

template <class Char>
using CStringMap = CBasicMap<CBasicString<Char>, CBasicString<Char>>;

}  // namespace ZEB
