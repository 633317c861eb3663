// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "pdf/objects/syntax/token.h"

namespace PDF {

// ISO 32000-1, Table 51.
enum class TOperatorCategory : uint8_t {
  GeneralGraphicsState,
  SpecialGraphicsState,
  PathConstruction,
  PathPainting,
  ClippingPath,
  TextObject,
  TextState,
  TextPositioning,
  TextShowing,
  Type3Font,
  Color,
  Shading,
  InlineImage,
  XObject,
  MarkedContent,
  Compatibility,
};

// One entry of kOperators. A token that is no operator keeps these defaults, and no operator
// defined below has that pair of category and count, since those of GeneralGraphicsState are given
// one operand.
struct COperatorInfo {
  TOperatorCategory category = TOperatorCategory::GeneralGraphicsState;
  // The fewest operands that it takes.
  uint8_t operandCount = 0;
  // Which of them are numbers, one bit each, the first operand in the lowest.
  uint8_t numberOperands = 0;
};

// The table is indexed by the numeric value of the token and filled at compile time by a lambda
// that runs at once. It takes two passes: define writes category and count, then numbers adds the
// masks.
inline constexpr std::array<COperatorInfo, kTokenCount> kOperators = [] {
  using enum Token;
  using Category = TOperatorCategory;
  std::array<COperatorInfo, kTokenCount> table{};
  // Assigning the pair replaces the whole entry and clears numberOperands, so a define that ran
  // after numbers would lose the mask of its operators.
  const auto define = [&](Category category, uint8_t operandCount, std::initializer_list<Token> operators) {
    for (const Token op : operators) table[static_cast<size_t>(op)] = {category, operandCount};
  };
  define(Category::GeneralGraphicsState, 1, {w, J, j, M, d, ri, i, gs});
  define(Category::SpecialGraphicsState, 0, {q, Q});
  define(Category::SpecialGraphicsState, 6, {cm});
  define(Category::PathConstruction, 0, {h});
  define(Category::PathConstruction, 2, {m, l});
  define(Category::PathConstruction, 4, {v, y, re});
  define(Category::PathConstruction, 6, {c});
  define(Category::PathPainting, 0, {S, s, f, F, fStar, B, BStar, b, bStar, n});
  define(Category::ClippingPath, 0, {W, WStar});
  define(Category::TextObject, 0, {BT, ET});
  define(Category::TextState, 1, {Tc, Tw, Tz, TL, Tr, Ts});
  define(Category::TextState, 2, {Tf});
  define(Category::TextPositioning, 0, {TStar});
  define(Category::TextPositioning, 2, {Td, TD});
  define(Category::TextPositioning, 6, {Tm});
  define(Category::TextShowing, 1, {Tj, TJ, Quote});
  define(Category::TextShowing, 3, {DoubleQuote});
  define(Category::Type3Font, 2, {d0});
  define(Category::Type3Font, 6, {d1});
  // How many operands these take depends on the current color space, so the minimum is left at
  // zero.
  define(Category::Color, 0, {SC, SCN, sc, scn});
  define(Category::Color, 1, {CS, cs, G, g});
  define(Category::Color, 3, {RG, rg});
  define(Category::Color, 4, {K, k});
  define(Category::Shading, 1, {sh});
  define(Category::InlineImage, 0, {BI, ID, EI});
  define(Category::XObject, 1, {Do});
  define(Category::MarkedContent, 0, {EMC});
  define(Category::MarkedContent, 1, {MP, BMC});
  define(Category::MarkedContent, 2, {DP, BDC});
  define(Category::Compatibility, 0, {BX, EX});

  const auto numbers = [&](uint8_t operands, std::initializer_list<Token> operators) {
    for (const Token op : operators) table[static_cast<size_t>(op)].numberOperands = operands;
  };
  numbers(0b1, {w, J, j, M, i, Tc, Tw, Tz, TL, Tr, Ts, G, g});
  // Tf takes a font name and then a size: bit 0 stays clear for the name and bit 1 marks the size.
  numbers(0b10, {Tf});
  // DoubleQuote has three operands but two bits, as a string follows its two spacings.
  numbers(0b11, {m, l, Td, TD, d0, DoubleQuote});
  numbers(0b111, {RG, rg});
  numbers(0b1111, {v, y, re, K, k});
  numbers(0b111111, {cm, c, Tm, d1});
  return table;
}();

}  // namespace PDF
