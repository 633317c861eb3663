// SPDX-License-Identifier: Apache-2.0
#include "color/functions/calculator_program.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/ascii.h"
#include "base/bytes.h"
#include "base/trace.h"
#include "pdf/objects/limits.h"

namespace PDF::Calculator {
namespace {

// Compiles the text of a calculator function into one flat array of instructions, and lists the
// numbers in such a text. A scanner splits the text into braces and words; the compiler reads one
// token ahead, turns words into constants or operators and parses nested procedures by recursion.
// FindNumbers shares the scanner and the number parser, so both read a number alike, but it goes
// on past words at which the compiler stops.
static_assert(std::size(kOperators) == static_cast<size_t>(TOperator::eXor) + 1);
// ParseOperator does a binary search by name and takes the index it finds as the TOperator, so the
// table must stay sorted and the enumerators must keep the same order.
static_assert(std::ranges::is_sorted(kOperators, {}, &COperatorInfo::name));

constexpr size_t kMaxInstructions = 1 << 20;
// Far beyond the range of a double. The cap keeps a long exponent from overflowing its int: the
// largest intermediate value is 10000 * 10 + 9.
constexpr int kMaxExponent = 10000;
// The length is given because the leading NUL would otherwise end the literal.
constexpr std::string_view kWhiteSpace("\0\t\n\f\r ", 6);
constexpr std::string_view kDelimiters = "%()/<>[]{}";

bool IsRegular(char c) { return kWhiteSpace.find(c) == kWhiteSpace.npos && kDelimiters.find(c) == kDelimiters.npos; }

// Signs may stand anywhere in the mantissa and in the exponent; the last one counts. Integers wrap; `exact` takes the
// value that the digits denote.
std::optional<CValue> ParseNumber(std::string_view word, double* exact = nullptr) {
  // Unsigned, so that too many digits wrap without undefined behaviour; `real` gathers the same
  // digits unwrapped for `exact`.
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
  if (!hasPoint && !hasExponent) {
    if (exact) *exact = negative ? -real : real;
    // 4294967297 becomes 1 here, while `exact` keeps the full value. Negating as unsigned also
    // lets -2147483648 through.
    return CValue::Integer(static_cast<int32_t>(negative ? 0 - integer : integer));
  }
  real *= std::pow(10.0, negativeExponent ? -exponent : exponent);
  if (exact) *exact = negative ? -real : real;
  return CValue::Real(negative ? -real : real);
}

// A point after the point or the exponent, as in "0.5.5" or "1e5.5". Readers stop before it or take the word for no
// number, and so draw otherwise than the program reads it and than each other. A sign within the mantissa, as in
// "0.2-5", ends the number for readers alike, though the program reads it otherwise.
bool RunsOn(std::string_view word) {
  bool hasPoint = false;
  bool hasExponent = false;
  for (const char c : word) {
    if (c == '.') {
      if (hasPoint || hasExponent) return true;
      hasPoint = true;
    } else if (c == 'e' || c == 'E') {
      hasExponent = true;
    }
  }
  return false;
}

std::optional<CValue> ParseOperator(std::string_view word) {
  const COperatorInfo* found = std::ranges::lower_bound(kOperators, word, {}, &COperatorInfo::name);
  // The search yields the first name that is not less than the word, so "ad" lands on "add" and
  // must be turned down.
  if (found == std::end(kOperators) || found->name != word) return std::nullopt;
  return CValue{.type = CValue::TType::eOperator, .op = static_cast<TOperator>(found - kOperators)};
}

// Splits the text into braces and words, past white space and comments.
class CScanner {
 public:
  enum class TToken { eEnd, eOpen, eClose, eWord };

  explicit CScanner(std::string_view text) : m_text(text), m_start(text.data()) {}

  TToken Next() {
    SkipWhiteSpaceAndComments();
    // After a brace or the end there is no word, and IsNumberWord is false.
    m_word = {};
    if (m_text.empty()) return TToken::eEnd;
    const char first = m_text.front();
    if (first == '{' || first == '}') {
      SkipTo(1);
      return first == '{' ? TToken::eOpen : TToken::eClose;
    }
    // The first character is taken whatever it is, so that a delimiter such as "[" still moves the
    // scanner on. It becomes a word that is neither number nor operator.
    m_word = std::string_view(m_text.begin(), std::find_if_not(m_text.begin() + 1, m_text.end(), IsRegular));
    SkipTo(m_word.size());
    return TToken::eWord;
  }

  // Of the last word.
  std::string_view GetWord() const { return m_word; }
  // Judges by the first character alone; "1x" passes here and is rejected by ParseNumber.
  bool IsNumberWord() const {
    const char first = m_word.empty() ? ' ' : m_word.front();
    return ZEB::IsDigit(first) || first == '+' || first == '-' || first == '.';
  }
  // Valid only after Next has returned eWord, when the word points into the original text.
  size_t GetWordOffset() const { return static_cast<size_t>(m_word.data() - m_start); }

 private:
  // A search that finds nothing gives npos, which is cut to the size and empties the text, as for
  // a comment without a line end.
  void SkipTo(size_t position) { m_text.remove_prefix(std::min(position, m_text.size())); }

  void SkipWhiteSpaceAndComments() {
    SkipTo(m_text.find_first_not_of(kWhiteSpace));
    while (m_text.starts_with('%')) {
      SkipTo(m_text.find_first_of("\n\r"));
      SkipTo(m_text.find_first_not_of(kWhiteSpace));
    }
  }

  std::string_view m_text;
  const char* const m_start;
  std::string_view m_word;
};

// Notes what one number breaks of the limits.
void NoteLimits(const CValue& number, double exact, CNumberLimits& limits) {
  using Limits::IsNumberBeyondLimits, Limits::TNumberKind, Limits::TRealLimits;
  if (number.type == CValue::TType::eInteger) {
    // Tested on the exact value, since the stored integer has already wrapped into 32 bits.
    limits.wideInteger |= IsNumberBeyondLimits(exact, TNumberKind::Integer, TRealLimits::OfLaterParts);
    return;
  }
  limits.realBeyondPart1 |= IsNumberBeyondLimits(exact, TNumberKind::Real, TRealLimits::OfPart1);
  limits.realBeyondLaterParts |= IsNumberBeyondLimits(exact, TNumberKind::Real, TRealLimits::OfLaterParts);
}

class CCompiler {
 public:
  CCompiler(std::span<const uint8_t> text, CNumberLimits* numbers) : m_scanner(ZEB::AsText(text)), m_numbers(numbers) {}

  std::vector<CValue> Run() && {
    ReadToken();
    if (ParseProcedure(0)) return std::move(m_program);
    ZEB::TraceError("PS Calculator", "PostScript: Program too complex");
    return {};
  }

 private:
  enum class TToken { eEnd, eOpen, eClose, eInstruction, eError };

  void ReadToken() {
    switch (m_scanner.Next()) {
      case CScanner::TToken::eEnd:
        m_token = TToken::eEnd;
        return;
      case CScanner::TToken::eOpen:
        m_token = TToken::eOpen;
        return;
      case CScanner::TToken::eClose:
        m_token = TToken::eClose;
        return;
      case CScanner::TToken::eWord:
        break;
    }
    const std::string_view word = m_scanner.GetWord();
    if (m_scanner.IsNumberWord()) {
      double exact = 0;
      m_instruction = ParseNumber(word, &exact);
      if (m_instruction && m_numbers) {
        NoteLimits(*m_instruction, exact, *m_numbers);
        m_numbers->runOnNumber |= RunsOn(word);
      }
    } else {
      m_instruction = ParseOperator(word);
    }
    // An unknown word ends the loops of all open procedures, as this token is never read past.
    m_token = m_instruction ? TToken::eInstruction : TToken::eError;
  }

  // False when a limit is passed.
  bool ParseProcedure(int depth) {
    if (depth > kMaxProcedureDepth) return false;
    // Holds the place until the count is known. It is later reached by index, because the vector
    // may move as it grows.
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
      // A missing brace at the end of the text is tolerated. After an error the token stays, so
      // each outer level closes with what it holds.
      if (m_token == TToken::eClose) ReadToken();
    }
    if (m_token == TToken::eError) ZEB::TraceInfo("PS Calculator", "Error token");
    // For "{1 add}" the array is: procedure (1, 3), procedure (2, 2), 1, add. The first of these
    // is the one that Run opens around the text.
    m_program[first - 1].procedure = {static_cast<uint32_t>(first), static_cast<uint32_t>(m_program.size() - first)};
    return true;
  }

  CScanner m_scanner;
  CNumberLimits* const m_numbers;
  TToken m_token = TToken::eEnd;
  std::optional<CValue> m_instruction;
  std::vector<CValue> m_program;
};

}  // namespace

std::vector<CValue> Compile(std::span<const uint8_t> text, CNumberLimits* numbers) {
  return CCompiler(text, numbers).Run();
}

std::vector<CNumberWord> FindNumbers(std::span<const uint8_t> text) {
  std::vector<CNumberWord> numbers;
  CScanner scanner(ZEB::AsText(text));
  for (CScanner::TToken token; (token = scanner.Next()) != CScanner::TToken::eEnd;) {
    if (token != CScanner::TToken::eWord || !scanner.IsNumberWord()) continue;
    double exact = 0;
    const std::optional<CValue> number = ParseNumber(scanner.GetWord(), &exact);
    // A word such as "1x" starts like a number but is none, and is passed over.
    if (!number) continue;
    numbers.push_back(
        {.offset = scanner.GetWordOffset(),
         .size = scanner.GetWord().size(),
         .value = exact,
         .kind = number->type == CValue::TType::eInteger ? Limits::TNumberKind::Integer : Limits::TNumberKind::Real,
         .integer = number->type == CValue::TType::eInteger ? number->integer : 0,
         .runsOn = RunsOn(scanner.GetWord())});
  }
  return numbers;
}

}  // namespace PDF::Calculator
