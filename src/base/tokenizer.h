// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ZEB {

struct TTokenizerOptions {
  // Delimiters between two of these belong to the token, and a doubled one stands for itself. 0 for no quoting.
  char16_t quote = 0;
  // Yields the tokens from the last to the first.
  bool reverse = false;
  bool skipEmpty = false;
};

// Splits a text at delimiter characters. The first token is ready after construction:
//
//   for (CTokenizerA tokens(text, ','); tokens.HasToken(); tokens.NextToken()) Use(tokens.GetToken());
template <class Char>
class CTokenizer {
 public:
  using TView = std::basic_string_view<Char>;

  CTokenizer(TView text, TView delimiters, TTokenizerOptions options = {});
  CTokenizer(TView text, Char delimiter, TTokenizerOptions options = {})
      : CTokenizer(text, TView(&delimiter, 1), options) {}

  bool NextToken();
  bool HasToken() const { return m_hasToken; }
  const std::basic_string<Char>& GetToken() const { return m_token; }

 private:
  bool ReadToken();

  std::basic_string<Char> m_text;  // In the order of reading.
  std::basic_string<Char> m_delimiters;
  TTokenizerOptions m_options;
  std::basic_string<Char> m_token;
  size_t m_position = 0;
  bool m_hasToken = false;
  bool m_exhausted = false;
};

using CTokenizerA = CTokenizer<char>;
using CTokenizerW = CTokenizer<char16_t>;

}  // namespace ZEB
