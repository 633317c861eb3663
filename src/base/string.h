// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "base/unicode.h"

namespace ZEB {

// A view of a zero-terminated text that may be null.
template <class Char>
constexpr std::basic_string_view<Char> ViewOf(const Char* text) {
  return text ? std::basic_string_view<Char>(text) : std::basic_string_view<Char>();
}

// A standard string that also takes views and null texts, and has the library's editing operations.
template <class Char>
class CBasicString : public std::basic_string<Char> {
 public:
  using TString = std::basic_string<Char>;
  using TView = std::basic_string_view<Char>;

  using TString::TString;
  CBasicString() = default;
  CBasicString(const Char* text) : TString(ViewOf(text)) {}
  CBasicString(TView text) : TString(text) {}
  CBasicString(const TString& text) : TString(text) {}
  CBasicString(TString&& text) noexcept : TString(std::move(text)) {}

  static CBasicString FromAnsi(std::string_view text) requires std::same_as<Char, char16_t> { return AnsiToWide(text); }
  static CBasicString FromWide(std::u16string_view text) requires std::same_as<Char, char> { return WideToAnsi(text); }

  void Assign(const Char* text) { this->assign(ViewOf(text)); }
  void Assign(TView text) { this->assign(text); }
  void Append(const Char* text) { this->append(ViewOf(text)); }
  void Append(TView text) { this->append(text); }
  void AppendChar(Char character) { this->push_back(character); }

  // A position is at most the length; a count may reach beyond the end.
  void Insert(size_t position, TView text) { this->insert(position, text); }
  void Replace(size_t position, size_t count, TView text) { this->replace(position, count, text); }
  void Delete(size_t position, size_t count) { this->erase(position, count); }
  // Keeps only the given stretch.
  void Mid(size_t position, size_t count = TString::npos) {
    this->erase(0, position);
    if (count < this->size()) this->resize(count);
  }

  // Clears the string and gives its storage back.
  void Empty() { TString().swap(*this); }
  void Reserve(size_t length) { this->reserve(length); }

  // The index of the first occurrence at or after start, or -1.
  ptrdiff_t Find(TView text, size_t start = 0) const { return static_cast<ptrdiff_t>(this->find(text, start)); }
};

using CStringA = CBasicString<char>;
using CStringW = CBasicString<char16_t>;

}  // namespace ZEB

template <class Char>
struct std::hash<ZEB::CBasicString<Char>> : std::hash<std::basic_string_view<Char>> {};
