// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pdf/objects/limits.h"

// The compiled form of a PostScript calculator function (ISO 32000-1, 7.10.5).
namespace PDF::Calculator {

// In the order of their names.
enum class TOperator : uint8_t {
  // clang-format off
  eAbs, eAdd, eAnd, eAtan, eBitshift, eCeiling, eCopy, eCos, eCvi, eCvr, eDiv, eDup, eEq, eExch, eExp, eFalse, eFloor,
  eGe, eGt, eIdiv, eIf, eIfelse, eIndex, eLe, eLn, eLog, eLt, eMod, eMul, eNe, eNeg, eNot, eOr, ePop, eRoll, eRound,
  eSin, eSqrt, eSub, eTrue, eTruncate, eXor
  // clang-format on
};

struct COperatorInfo {
  std::string_view name;
  uint8_t operands;
  uint8_t results;
};

inline constexpr COperatorInfo kOperators[] = {
    {"abs", 1, 1},  {"add", 2, 1},  {"and", 2, 1}, {"atan", 2, 1},   {"bitshift", 2, 1}, {"ceiling", 1, 1},
    {"copy", 1, 0}, {"cos", 1, 1},  {"cvi", 1, 1}, {"cvr", 1, 1},    {"div", 2, 1},      {"dup", 1, 2},
    {"eq", 2, 1},   {"exch", 2, 2}, {"exp", 2, 1}, {"false", 0, 1},  {"floor", 1, 1},    {"ge", 2, 1},
    {"gt", 2, 1},   {"idiv", 2, 1}, {"if", 2, 0},  {"ifelse", 3, 0}, {"index", 1, 1},    {"le", 2, 1},
    {"ln", 1, 1},   {"log", 1, 1},  {"lt", 2, 1},  {"mod", 2, 1},    {"mul", 2, 1},      {"ne", 2, 1},
    {"neg", 1, 1},  {"not", 1, 1},  {"or", 2, 1},  {"pop", 1, 0},    {"roll", 2, 0},     {"round", 1, 1},
    {"sin", 1, 1},  {"sqrt", 1, 1}, {"sub", 2, 1}, {"true", 0, 1},   {"truncate", 1, 1}, {"xor", 2, 1},
};

// How deep procedures may be nested, in the text and while they run.
inline constexpr int kMaxProcedureDepth = 256;

// An instruction, or an entry of the operand stack.
struct CValue {
  enum class TType : uint8_t { eBoolean, eInteger, eReal, eOperator, eProcedure };

  // The instructions of a procedure follow the instruction that stands for it.
  struct CProcedure {
    uint32_t first;
    uint32_t count;
  };

  static CValue Boolean(bool value) { return {.type = TType::eBoolean, .integer = value}; }
  static CValue Integer(int32_t value) { return {.type = TType::eInteger, .integer = value}; }
  static CValue Real(double value) { return {.type = TType::eReal, .real = value}; }

  TType type;
  union {
    int32_t integer;  // Also of a boolean: 0 or 1.
    double real;
    TOperator op;
    CProcedure procedure;
  };
};

// What the numbers of a program's text break of the limits of PDF/A (ISO 19005-1, 6.1.12; ISO 19005-2, 6.1.13): an
// integer that does not fit 32 bits, or a real beyond the limits of the parts that follow PDF 1.4 or those of PDF 1.4.
// A number that runs on into a second point, as "0.5.5", keeps a value here, while readers take another or none: such
// a program draws otherwise in each, and no reader's grammar of numbers holds it.
struct CNumberLimits {
  bool wideInteger = false;
  bool realBeyondPart1 = false;
  bool realBeyondLaterParts = false;
  bool runOnNumber = false;
};

// The first instruction is a procedure that holds all others. A syntax error ends the program where it stands; a text
// that is too long or too deeply nested gives no instructions at all. `numbers` takes what the numbers that the program
// reads break.
std::vector<CValue> Compile(std::span<const uint8_t> text, CNumberLimits* numbers = nullptr);

// A number as the text writes it: where it stands, and the value its digits denote, which an integer beyond 32 bits
// keeps here. `integer` is the value that the program reads of an integer, in which one beyond 32 bits has wrapped.
struct CNumberWord {
  size_t offset;
  size_t size;
  double value;
  Limits::TNumberKind kind;
  int32_t integer;
  bool runsOn;  // into a second point
};

// The numbers of a program text, in their order, as the compiler reads them.
std::vector<CNumberWord> FindNumbers(std::span<const uint8_t> text);

}  // namespace PDF::Calculator
