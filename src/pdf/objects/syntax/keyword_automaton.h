// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "pdf/objects/syntax/token.h"

namespace PDF {

// Recognises keywords and operators. A state is a prefix of one. It ignores a byte outside the range of those that can
// follow it, which forgives trailing junk as in "Tjx".
class CKeywordAutomaton {
 public:
  using State = uint8_t;
  static constexpr State kStart = 0;
  static constexpr State kRejected = 1;

  constexpr CKeywordAutomaton() {
    m_states[kStart].token = m_states[kRejected].token = Token::UnknownWord;
    for (size_t code = 0; code < kKeywords.size(); ++code) {
      if (!kKeywords[code].empty()) Add(kKeywords[code], static_cast<Token>(code));
    }
  }

  constexpr State Step(State state, uint8_t byte) const {
    const Node& node = m_states[state];
    if (byte < node.lowest || byte > node.highest) return state;
    return node.next[byte] == kStart ? kRejected : node.next[byte];
  }

  constexpr Token GetToken(State state) const { return m_states[state].token; }

 private:
  static constexpr size_t kMaxStates = 144;
  static constexpr size_t kAsciiSize = 128;

  struct Node {
    constexpr void Allow(uint8_t byte) {
      lowest = std::min(lowest, byte);
      highest = std::max(highest, byte);
    }

    uint8_t lowest = UINT8_MAX;
    uint8_t highest = 0;
    Token token = Token::Invalid;
    std::array<State, kAsciiSize> next{};
  };

  constexpr void Add(std::string_view keyword, Token token) {
    State state = kStart;
    for (const uint8_t byte : keyword) {
      Node& node = m_states[state];
      node.Allow(byte);
      if (node.next[byte] == kStart) node.next[byte] = m_stateCount++;
      state = node.next[byte];
    }
    m_states[state].Allow(' ');
    m_states[state].token = token;
  }

  std::array<Node, kMaxStates> m_states{};
  State m_stateCount = kRejected + 1;
};

}  // namespace PDF
