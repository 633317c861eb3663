// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <type_traits>

namespace ZEB {

// A constant list of texts kept as one array of characters and a table of where each text ends. It holds no pointer,
// so it lives in read-only memory and costs the dynamic loader no relocation, unlike an array of pointers or of
// string views. It is made at compile time from a list of texts, or of rows and the member that holds the text:
//
//   constexpr std::string_view kNameList[] = {"Width", "Height"};
//   constexpr auto kNames = MakeStringTable<kNameList>();
//   kNames[1] == "Height"
//
// The list that it is made from is only read by the compiler and never reaches the library.
template <class Char, size_t kCount, size_t kLength>
class CStringTable {
 public:
  using TView = std::basic_string_view<Char>;
  using TOffset = std::conditional_t<(kLength <= UINT16_MAX), uint16_t, uint32_t>;

  class CIterator {
   public:
    using iterator_concept = std::random_access_iterator_tag;
    using value_type = TView;
    using difference_type = std::ptrdiff_t;

    constexpr CIterator() = default;
    constexpr CIterator(const CStringTable* table, size_t index) : m_table(table), m_index(index) {}

    constexpr TView operator*() const { return (*m_table)[m_index]; }
    constexpr TView operator[](difference_type offset) const { return (*m_table)[m_index + offset]; }
    constexpr CIterator& operator++() { return ++m_index, *this; }
    constexpr CIterator operator++(int) { return {m_table, m_index++}; }
    constexpr CIterator& operator--() { return --m_index, *this; }
    constexpr CIterator operator--(int) { return {m_table, m_index--}; }
    constexpr CIterator& operator+=(difference_type offset) { return m_index += offset, *this; }
    constexpr CIterator& operator-=(difference_type offset) { return m_index -= offset, *this; }
    constexpr CIterator operator+(difference_type offset) const { return {m_table, m_index + offset}; }
    constexpr CIterator operator-(difference_type offset) const { return {m_table, m_index - offset}; }
    friend constexpr CIterator operator+(difference_type offset, CIterator it) { return it + offset; }
    constexpr difference_type operator-(CIterator other) const { return difference_type(m_index - other.m_index); }
    constexpr bool operator==(CIterator other) const { return m_index == other.m_index; }
    constexpr auto operator<=>(CIterator other) const { return m_index <=> other.m_index; }

    // The position of the text in the list.
    constexpr size_t Index() const { return m_index; }

   private:
    const CStringTable* m_table = nullptr;
    size_t m_index = 0;
  };

  constexpr size_t size() const { return kCount; }
  constexpr TView operator[](size_t index) const {
    const size_t begin = index == 0 ? 0 : m_ends[index - 1];
    return TView(m_chars.data() + begin, m_ends[index] - begin);
  }
  constexpr CIterator begin() const { return {this, 0}; }
  constexpr CIterator end() const { return {this, kCount}; }

  std::array<Char, kLength> m_chars{};
  std::array<TOffset, kCount> m_ends{};
};

namespace StringTable {

// The text of a row: the row itself, or its member kText.
template <auto kText, class TRow>
constexpr const auto& TextOf(const TRow& row) {
  if constexpr (kText == nullptr) {
    return row;
  } else {
    return row.*kText;
  }
}

template <const auto& kRows, auto kText>
using TChar = typename std::remove_cvref_t<decltype(TextOf<kText>(*std::begin(kRows)))>::value_type;

template <const auto& kRows, auto kText>
consteval size_t TotalLength() {
  size_t length = 0;
  for (const auto& row : kRows) length += std::basic_string_view<TChar<kRows, kText>>(TextOf<kText>(row)).size();
  // An empty array would not be a constant of the same shape; keep one character that nothing reads.
  return length == 0 ? 1 : length;
}

}  // namespace StringTable

// The table of the texts of kRows, in their order; kText is the member that holds the text of a row where the rows
// are not texts.
template <const auto& kRows, auto kText = nullptr>
consteval auto MakeStringTable() {
  using TChar = StringTable::TChar<kRows, kText>;
  CStringTable<TChar, std::size(kRows), StringTable::TotalLength<kRows, kText>()> table;
  size_t end = 0, index = 0;
  for (const auto& row : kRows) {
    for (TChar c : std::basic_string_view<TChar>(StringTable::TextOf<kText>(row))) table.m_chars[end++] = c;
    table.m_ends[index++] = static_cast<decltype(table)::TOffset>(end);
  }
  return table;
}

}  // namespace ZEB
