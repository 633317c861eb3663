// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/string_table.h"

namespace PDF {

// Names what the scanner can return: syntax tokens first, then the operators of content streams.
// The order carries meaning. The value of a token is its index in kKeywordList, so an entry added
// to one must be added at the same place in the other, and the range tests below rely on which
// tokens stand next to each other.
enum class Token : uint8_t {
  Comment,  // Never returned.
  Null,
  False,
  True,
  Integer,
  Real,
  String,
  Name,
  ArrayBegin,
  ArrayEnd,
  DictionaryBegin,
  DictionaryEnd,
  Stream,
  EndStream,
  R,
  Obj,
  EndObj,
  XRef,
  Trailer,
  StartXRef,
  UnknownWord,
  EndOfInput,
  Invalid,

  // The operators of content streams, spelt as they are there.
  // clang-format off
  Quote, DoubleQuote, B, BStar, BDC, BI, BMC, BT, BX, CS, Do, DP, EI, EMC, ET,
  EX, F, G, I, ID, J, K, M, MP, Q, RG, S, SC, SCN, TStar,
  TD, TJ, TL, Tc, Td, Tf, Tj, Tm, Tr, Ts, Tw, Tz, WStar, W, b,
  bStar, c, cm, cs, d, d0, d1, f, fStar, g, gs, h, i, j, k,
  l, m, n, q, re, rg, ri, rl, s, sc, scn, sh, v, w, y,
  // clang-format on
};

// Holds only while y stays the last token.
inline constexpr size_t kTokenCount = static_cast<size_t>(Token::y) + 1;

// The spelling of each keyword and operator; empty for the other tokens.
// clang-format off
inline constexpr std::array<std::string_view, kTokenCount> kKeywordList = {
    "", "null", "false", "true", "", "", "", "", "", "", "", "",
    "stream", "endstream", "R", "obj", "endobj", "xref", "trailer", "startxref", "", "", "",
    "'", "\"", "B", "B*", "BDC", "BI", "BMC", "BT", "BX", "CS", "Do", "DP", "EI", "EMC", "ET",
    "EX", "F", "G", "I", "ID", "J", "K", "M", "MP", "Q", "RG", "S", "SC", "SCN", "T*",
    "TD", "TJ", "TL", "Tc", "Td", "Tf", "Tj", "Tm", "Tr", "Ts", "Tw", "Tz", "W*", "W", "b",
    "b*", "c", "cm", "cs", "d", "d0", "d1", "f", "f*", "g", "gs", "h", "i", "j", "k",
    "l", "m", "n", "q", "re", "rg", "ri", "rl", "s", "sc", "scn", "sh", "v", "w", "y",
};
// clang-format on
inline constexpr auto kKeywords = ZEB::MakeStringTable<kKeywordList>();

constexpr std::string_view GetKeyword(Token token) { return kKeywords[static_cast<size_t>(token)]; }
// Works because Quote is the first operator and nothing but operators follows it. R, Obj and the
// structure keywords stand before it.
constexpr bool IsOperator(Token token) { return token >= Token::Quote; }
constexpr bool IsNumber(Token token) { return token == Token::Integer || token == Token::Real; }
// DictionaryBegin is tested apart because ArrayEnd, which starts no value, lies between it and
// ArrayBegin. A reference such as "5 0 R" is covered by its leading Integer.
constexpr bool StartsValue(Token token) {
  return (token >= Token::Null && token <= Token::ArrayBegin) || token == Token::DictionaryBegin;
}

}  // namespace PDF
