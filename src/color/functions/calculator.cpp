// SPDX-License-Identifier: Apache-2.0
#include "color/functions/calculator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>

#include "base/checked_size.h"
#include "base/trace.h"

namespace PDF {
namespace {

using Calculator::CValue;
using Calculator::TOperator;
using TType = CValue::TType;

// Evaluates a compiled calculator program on a fixed operand stack. The machine pushes the inputs
// as reals, executes the outermost procedure and pops the outputs from the top. Execute walks the
// flat instruction array, pushes constants and procedures and passes operators to Apply, which
// checks the stack against the operator table before it moves entries, branches or calls the value
// functions that stand before the machine. Stack and fatal errors travel back as a status, whereas
// a division by zero is traced and the run goes on with a substitute value.
constexpr size_t kStackCapacity = 200;
// Only a procedure that is copied on the stack can run twice, which no sensible program needs more often than this.
constexpr size_t kMaxRunsPerInstruction = 16;
constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

void TraceError(const char* message) { ZEB::TraceError("PS Calculator", "%s", message); }

int32_t Truncate(double value) { return ZEB::SaturatingCast<int32_t>(value); }
int32_t Wrap(int64_t value) { return static_cast<int32_t>(value); }

bool IsReal(const CValue& value) { return value.type == TType::eReal; }
bool IsInteger(const CValue& value) { return value.type == TType::eInteger; }
bool IsBoolean(const CValue& value) { return value.type == TType::eBoolean; }
bool IsProcedure(const CValue& value) { return value.type == TType::eProcedure; }

// Booleans count as 0 and 1, procedures as 0.
double ToReal(const CValue& value) { return IsReal(value) ? value.real : IsProcedure(value) ? 0 : value.integer; }
int32_t ToInteger(const CValue& value) { return IsInteger(value) ? value.integer : Truncate(ToReal(value)); }

template <class Operation>
CValue Arithmetic(const CValue& a, const CValue& b, Operation operation) {
  // Two integers are computed in 64 bits, where no sum or product of 32-bit values overflows, and
  // then wrapped: 2147483647 + 1 gives -2147483648. Other pairs, such as a boolean and an integer,
  // give a real.
  if (IsInteger(a) && IsInteger(b)) return CValue::Integer(Wrap(operation(int64_t{a.integer}, int64_t{b.integer})));
  return CValue::Real(operation(ToReal(a), ToReal(b)));
}

template <class Operation>
CValue Bitwise(const CValue& a, const CValue& b, Operation operation) {
  const int32_t bits = operation(ToInteger(a), ToInteger(b));
  return IsBoolean(a) && IsBoolean(b) ? CValue::Boolean(bits) : CValue::Integer(bits);
}

CValue Shift(int32_t bits, int32_t places) {
  // The remainder keeps the distance between 0 and 31, since C++ does not define a shift by the
  // full width or more: 33 places shift left by 1, -33 right by 1.
  return CValue::Integer(places > 0 ? bits << (places % 32) : bits >> -(places % 32));
}

CValue Complain(const char* message, const CValue& result) {
  TraceError(message);
  return result;
}

CValue Angle(double numerator, double denominator) {
  if (numerator == 0 && denominator == 0) return Complain("PostScript: atan(0/0)", CValue::Real(numerator));
  const double degrees = std::atan2(numerator, denominator) * kDegreesPerRadian;
  // atan2 gives -180 to 180, and negative angles move up one turn: -1 over 0 is -90, hence 270.
  // The remainder turns a sum that rounds to 360 into 0.
  return CValue::Real(degrees < 0 ? std::fmod(degrees + 360, 360) : degrees);
}

CValue ApplyUnary(TOperator op, const CValue& a) {
  using enum TOperator;
  const double x = ToReal(a);
  switch (op) {
    case eAbs:
      return IsReal(a) ? CValue::Real(std::abs(x)) : IsInteger(a) && x < 0 ? ApplyUnary(eNeg, a) : a;
    case eNeg:
      // Negated in 64 bits because 2147483648 does not fit 32: -2147483648 wraps back to itself,
      // and so does its abs.
      return IsReal(a) ? CValue::Real(-x) : IsInteger(a) ? CValue::Integer(Wrap(-int64_t{a.integer})) : a;
    case eNot:
      return IsBoolean(a) ? CValue::Boolean(!a.integer) : IsInteger(a) ? CValue::Integer(~a.integer) : a;
    case eCeiling:
      return IsReal(a) ? CValue::Real(std::ceil(x)) : a;
    case eFloor:
      return IsReal(a) ? CValue::Real(std::floor(x)) : a;
    case eRound:
      // Unlike floor and ceiling, this turns a real into an integer. Halves go away from zero:
      // -2.5 becomes -3.
      return IsReal(a) ? CValue::Integer(Truncate(x < 0 ? x - 0.5 : x + 0.5)) : a;
    case eTruncate:
      return IsReal(a) ? CValue::Real(Truncate(x)) : a;
    case eCvi:
      return CValue::Integer(ToInteger(a));
    case eCos:
      return CValue::Real(std::cos(x / kDegreesPerRadian));
    case eSin:
      return CValue::Real(std::sin(x / kDegreesPerRadian));
    case eLn:
      return CValue::Real(std::log(x));
    case eLog:
      return CValue::Real(std::log(x) / std::numbers::ln10);
    case eSqrt:
      return x < 0 ? Complain("PostScript: argument of sqrt is negative", CValue::Real(x)) : CValue::Real(std::sqrt(x));
    default:  // cvr
      return CValue::Real(x);
  }
}

// Nothing if the result cannot be represented.
std::optional<CValue> DivideIntegers(TOperator op, const CValue& a, const CValue& b) {
  const int32_t dividend = ToInteger(a), divisor = ToInteger(b);
  const bool quotient = op == TOperator::eIdiv;
  if (divisor == 0) {
    return Complain(quotient ? "PostScript: Argument of 'idiv' is zero" : "PostScript: Argument of 'mod' is zero", a);
  }
  // The quotient would be 2147483648, and C++ leaves both / and % undefined for this pair.
  // Calculate turns the empty result into a fatal error.
  if (divisor == -1 && dividend == std::numeric_limits<int32_t>::min()) return std::nullopt;
  // The quotient is cut towards zero, and the remainder has the sign of the dividend: -7 and 3
  // give -2 and -1.
  return CValue::Integer(quotient ? dividend / divisor : dividend % divisor);
}

std::optional<CValue> ApplyBinary(TOperator op, const CValue& a, const CValue& b) {
  using enum TOperator;
  // The comparisons use these reals, which hold every 32-bit integer exactly; a boolean true
  // equals 1.
  const double x = ToReal(a), y = ToReal(b);
  switch (op) {
    case eAdd:
      return Arithmetic(a, b, std::plus());
    case eSub:
      return Arithmetic(a, b, std::minus());
    case eMul:
      return Arithmetic(a, b, std::multiplies());
    case eDiv:
      return y == 0 ? Complain("PostScript: Argument of 'div' is zero", CValue::Real(x)) : CValue::Real(x / y);
    case eIdiv:
    case eMod:
      return DivideIntegers(op, a, b);
    case eExp:
      return CValue::Real(std::pow(x, y));
    case eAtan:
      return Angle(x, y);
    case eAnd:
      return Bitwise(a, b, std::bit_and());
    case eOr:
      return Bitwise(a, b, std::bit_or());
    case eXor:
      return Bitwise(a, b, std::bit_xor());
    case eBitshift:
      return Shift(ToInteger(a), ToInteger(b));
    case eEq:
      return CValue::Boolean(x == y);
    case eNe:
      return CValue::Boolean(x != y);
    case eGe:
      return CValue::Boolean(x >= y);
    case eGt:
      return CValue::Boolean(x > y);
    case eLe:
      return CValue::Boolean(x <= y);
    default:  // lt
      return CValue::Boolean(x < y);
  }
}

// The state of one evaluation.
class CMachine {
 public:
  explicit CMachine(std::span<const CValue> program)
      : m_program(program), m_stepsLeft(program.size() * kMaxRunsPerInstruction) {}

  bool Run(std::span<const double> inputs, std::span<double> outputs) {
    for (const double input : inputs) {
      if (Push(CValue::Real(input)) != TStatus::eOk) return false;
    }
    if (Execute(m_program.front().procedure, 0) != TStatus::eOk) return false;
    // The compiler wraps the text in a procedure of its own, so for "{1 add}" the run above merely
    // pushes the braced procedure, which is popped and run here.
    if (m_size > 0 && IsProcedure(Top()) && Execute(Pop().procedure, 1) != TStatus::eOk) return false;
    for (size_t i = outputs.size(); i-- > 0 && m_size > 0;) outputs[i] = ToReal(Pop());
    return true;
  }

 private:
  // A stack error ends only the procedure in which it happens; a fatal one ends the evaluation.
  enum class TStatus { eOk, eStackError, eFatal };

  static TStatus Fail(TStatus status, const char* message) {
    TraceError(message);
    return status;
  }
  static TStatus Overflow() { return Fail(TStatus::eStackError, "PostScript: Stack overflow"); }
  static TStatus OutOfRange() { return Fail(TStatus::eFatal, "PostScript: Operand out of range"); }

  // Unchecked, as is Pop: the caller must know that the entry exists.
  CValue& Top(size_t depth = 0) { return m_stack[m_size - 1 - depth]; }
  CValue Pop() { return m_stack[--m_size]; }

  // Stops at 199 entries. The last slot is left to the results of operators, as when dup runs on
  // 199 entries.
  TStatus Push(const CValue& value) { return m_size + 1 >= kStackCapacity ? Overflow() : PushResult(value); }

  // Room for the results of an operator has been checked before it runs.
  TStatus PushResult(CValue value) {
    m_stack[m_size++] = value;
    return TStatus::eOk;
  }

  TStatus Execute(CValue::CProcedure procedure, int depth) {
    for (size_t i = procedure.first; i < procedure.first + procedure.count; ++i) {
      // The budget is shared by all procedures of the evaluation. Once it is spent, the fatal
      // status goes up to Run, so the counter that has wrapped is not used again.
      if (m_stepsLeft-- == 0 || depth > Calculator::kMaxProcedureDepth) {
        return Fail(TStatus::eFatal, "PostScript: Execution limit exceeded");
      }
      const CValue& instruction = m_program[i];
      const TStatus status = instruction.type == TType::eOperator ? Apply(instruction.op, depth) : Push(instruction);
      if (status != TStatus::eOk) return status;
      // The body follows its procedure and must not run where it is merely pushed: for a procedure
      // at index 1 with a count of 2, i becomes 3 and the loop goes on at 4.
      if (IsProcedure(instruction)) i += instruction.procedure.count;
    }
    return TStatus::eOk;
  }

  TStatus Apply(TOperator op, int depth) {
    const Calculator::COperatorInfo& info = Calculator::kOperators[static_cast<size_t>(op)];
    // Lets the handlers below pop their fixed operands unchecked, and keeps the next subtraction
    // from wrapping. Copy, Index and Roll check for themselves what depends on a popped count.
    if (info.operands > m_size) return Fail(TStatus::eStackError, "PostScript: Stack underflow");
    if (m_size - info.operands + info.results > kStackCapacity) return Overflow();

    using enum TOperator;
    switch (op) {
      case eTrue:
      case eFalse:
        return PushResult(CValue::Boolean(op == eTrue));
      case eDup:
        return PushResult(Top());
      case eExch:
        std::swap(Top(), Top(1));
        return TStatus::eOk;
      case ePop:
        Pop();
        return TStatus::eOk;
      case eCopy:
        return Copy();
      case eIndex:
        return Index();
      case eRoll:
        return Roll();
      case eIf:
      case eIfelse:
        return Branch(info.operands, depth);
      default:
        return Calculate(op, info.operands);
    }
  }

  TStatus Calculate(TOperator op, size_t operands) {
    const CValue last = Pop();
    // The last operand has been popped in a statement of its own, which fixes the order: for "7 2
    // sub", last is 2 and this Pop gives 7.
    const std::optional<CValue> result = operands == 1 ? ApplyUnary(op, last) : ApplyBinary(op, Pop(), last);
    return result ? PushResult(*result) : OutOfRange();
  }

  // Negative counts become too large for any stack.
  size_t PopCount() { return static_cast<uint32_t>(ToInteger(Pop())); }

  TStatus Copy() {
    const size_t count = PopCount();
    if (count > m_size) return OutOfRange();
    if (m_size + count >= kStackCapacity) return Overflow();
    // The source ends where the target begins, so they never overlap: 1 2 with a count of 2
    // becomes 1 2 1 2.
    std::copy_n(m_stack.begin() + (m_size - count), count, m_stack.begin() + m_size);
    m_size += count;
    return TStatus::eOk;
  }

  TStatus Index() {
    const size_t depth = PopCount();
    return depth < m_size ? PushResult(Top(depth)) : OutOfRange();
  }

  TStatus Roll() {
    const int32_t places = ToInteger(Pop());
    const size_t count = PopCount();
    if (count == 0 || count > m_size) return OutOfRange();
    const int n = static_cast<int>(count);
    const auto end = m_stack.begin() + m_size;
    // Brings places into 0 to n - 1. For a b c and n = 3, 1 place gives c a b; -1 counts as 2 and
    // gives b c a.
    std::rotate(end - n, end - (places % n + n) % n, end);
    return TStatus::eOk;
  }

  // The operands are a condition and one or two procedures.
  TStatus Branch(size_t operandCount, int depth) {
    // The operands stay readable above the new top until the chosen procedure pushes over them.
    // Execute takes its procedure by value, so it does not depend on those slots.
    m_size -= operandCount;
    const std::span<const CValue> operands(&m_stack[m_size], operandCount);
    if (!std::ranges::all_of(operands.subspan(1), IsProcedure)) {
      return Fail(TStatus::eFatal, "PostScript: Procedure expected");
    }
    const size_t chosen = ToReal(operands[0]) != 0 ? 1 : 2;
    // An "if" has no operand 2, so a zero condition runs nothing. A stack error ends the branch
    // alone, and the caller goes on with the stack as it was left.
    const bool fatal = chosen < operandCount && Execute(operands[chosen].procedure, depth + 1) == TStatus::eFatal;
    return fatal ? TStatus::eFatal : TStatus::eOk;
  }

  std::span<const CValue> m_program;
  size_t m_stepsLeft;
  size_t m_size = 0;
  std::array<CValue, kStackCapacity> m_stack;
};

}  // namespace

// The program is empty when compilation passed a limit, and Run reads its first instruction. Each
// call has a machine of its own, so evaluations share no state.
bool CCalculator::Evaluate(std::span<const double> inputs, std::span<double> outputs) const {
  return !m_program.empty() && CMachine(m_program).Run(inputs, outputs);
}

}  // namespace PDF
