// SPDX-License-Identifier: Apache-2.0
#include "base/tokenizer.h"

#include <algorithm>

namespace ZEB {

// Splits its own copy of the text with a small state machine, one token for each NextToken, which
// takes up reading at m_position; for reverse order the whole text is turned round once and each
// token is turned back.
template <class Char>
CTokenizer<Char>::CTokenizer(TView text, TView delimiters, TTokenizerOptions options)
    : m_text(text), m_delimiters(delimiters), m_options(options) {
  if (m_options.reverse) std::ranges::reverse(m_text);
  NextToken();
}

template <class Char>
bool CTokenizer<Char>::NextToken() {
  m_token.clear();
  m_hasToken = !m_exhausted && ReadToken();
  if (!m_hasToken) m_token.clear();
  if (m_options.reverse) std::ranges::reverse(m_token);
  return m_hasToken;
}

template <class Char>
bool CTokenizer<Char>::ReadToken() {
  enum class TState { Start, Plain, Quoted, AfterQuote };
  TState state = TState::Start;
  // A pair of quotes with nothing between them is a token all the same.
  const auto isSkipped = [&] { return state == TState::Start && m_options.skipEmpty; };

  while (m_position < m_text.size()) {
    const Char c = m_text[m_position++];
    if (state != TState::Quoted && m_delimiters.find(c) != m_delimiters.npos) {
      if (!isSkipped()) return true;
    } else if (m_options.quote != 0 && c == static_cast<Char>(m_options.quote)) {
      // A quote straight after a closing one is the second of a doubled pair: "a""b" gives a"b.
      if (state == TState::AfterQuote) m_token += c;
      state = state == TState::Quoted ? TState::AfterQuote : TState::Quoted;
    } else {
      m_token += c;
      if (state != TState::Quoted) state = TState::Plain;
    }
  }
  // What follows the last delimiter is a token too: "a," gives "a" and an empty one, unless empty
  // ones are skipped. An unclosed quote gives none.
  m_exhausted = true;
  return state != TState::Quoted && !isSkipped();
}

template class CTokenizer<char>;
template class CTokenizer<char16_t>;

}  // namespace ZEB
