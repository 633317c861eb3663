// SPDX-License-Identifier: Apache-2.0
#include "color/functions/calculator_program.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/ascii.h"
#include "base/bytes.h"
#include "base/trace.h"

namespace PDF::Calculator {
namespace {

static_assert(std::size(kOperators) == static_cast<size_t>(TOperator::eXor) + 1);
static_assert(std::ranges::is_sorted(kOperators, {}, &COperatorInfo::name));

constexpr size_t kMaxInstructions = 1 << 20;
constexpr int kMaxExponent = 10000;
constexpr std::string_view kWhiteSpace("\0\t\n\f\r ", 6);
constexpr std::string_view kDelimiters = "%()/<>[]{}";

bool IsRegular(char c) { return kWhiteSpace.find(c) == kWhiteSpace.npos && kDelimiters.find(c) == kDelimiters.npos; }

// Signs may stand anywhere in the mantissa and in the exponent; the last one counts. Integers wrap.
std::optional<CValue> ParseNumber(std::string_view word) {
  uint32_t integer = 0;
  double real = 0;
  int decimals = 0, exponent = 0;
  bool hasPoint = false, hasExponent = false, negative = false, negativeExponent = false;
  for (const char c : word) {
    if (c == '+' || c == '-') {
      (hasExponent ? negativeExponent : negative) = c == '-';
    } else if (c == '.') {
      hasPoint = true;
    } else if (c == 'e' || c == 'E') {
      hasExponent = true;
    } else if (!ZEB::IsDigit(c)) {
      return std::nullopt;
    } else if (hasExponent) {
      exponent = std::min(exponent * 10 + (c - '0'), kMaxExponent);
    } else if (hasPoint) {
      real += (c - '0') * std::pow(10.0, -++decimals);
    } else {
      integer = integer * 10 + (c - '0');
      real = real * 10 + (c - '0');
    }
  }
  if (!hasPoint && !hasExponent) return CValue::Integer(static_cast<int32_t>(negative ? 0 - integer : integer));
  real *= std::pow(10.0, negativeExponent ? -exponent : exponent);
  return CValue::Real(negative ? -real : real);
}

std::optional<CValue> ParseOperator(std::string_view word) {
  const COperatorInfo* found = std::ranges::lower_bound(kOperators, word, {}, &COperatorInfo::name);
  if (found == std::end(kOperators) || found->name != word) return std::nullopt;
  return CValue{.type = CValue::TType::eOperator, .op = static_cast<TOperator>(found - kOperators)};
}

class CCompiler {
 public:
  explicit CCompiler(std::span<const uint8_t> text) : m_text(ZEB::AsText(text)) {}

  std::vector<CValue> Run() && {
    ReadToken();
    if (ParseProcedure(0)) return std::move(m_program);
    ZEB::TraceError("PS Calculator", "PostScript: Program too complex");
    return {};
  }

 private:
  enum class TToken { eEnd, eOpen, eClose, eInstruction, eError };

  void SkipTo(size_t position) { m_text.remove_prefix(std::min(position, m_text.size())); }

  void SkipWhiteSpaceAndComments() {
    SkipTo(m_text.find_first_not_of(kWhiteSpace));
    while (m_text.starts_with('%')) {
      SkipTo(m_text.find_first_of("\n\r"));
      SkipTo(m_text.find_first_not_of(kWhiteSpace));
    }
  }

  void ReadToken() {
    SkipWhiteSpaceAndComments();
    if (m_text.empty()) {
      m_token = TToken::eEnd;
      return;
    }
    const char first = m_text.front();
    if (first == '{' || first == '}') {
      m_token = first == '{' ? TToken::eOpen : TToken::eClose;
      SkipTo(1);
      return;
    }
    const std::string_view word(m_text.begin(), std::find_if_not(m_text.begin() + 1, m_text.end(), IsRegular));
    SkipTo(word.size());
    const bool isNumber = ZEB::IsDigit(first) || first == '+' || first == '-' || first == '.';
    m_instruction = isNumber ? ParseNumber(word) : ParseOperator(word);
    m_token = m_instruction ? TToken::eInstruction : TToken::eError;
  }

  // False when a limit is passed.
  bool ParseProcedure(int depth) {
    if (depth > kMaxProcedureDepth) return false;
    m_program.push_back({.type = CValue::TType::eProcedure});
    const size_t first = m_program.size();
    while (m_token == TToken::eOpen || m_token == TToken::eInstruction) {
      if (m_program.size() >= kMaxInstructions) return false;
      if (m_token == TToken::eInstruction) {
        m_program.push_back(*m_instruction);
        ReadToken();
        continue;
      }
      ReadToken();
      if (!ParseProcedure(depth + 1)) return false;
      if (m_token == TToken::eClose) ReadToken();
    }
    if (m_token == TToken::eError) ZEB::TraceInfo("PS Calculator", "Error token");
    m_program[first - 1].procedure = {static_cast<uint32_t>(first), static_cast<uint32_t>(m_program.size() - first)};
    return true;
  }

  std::string_view m_text;
  TToken m_token = TToken::eEnd;
  std::optional<CValue> m_instruction;
  std::vector<CValue> m_program;
};

}  // namespace

std::vector<CValue> Compile(std::span<const uint8_t> text) { return CCompiler(text).Run(); }

}  // namespace PDF::Calculator
