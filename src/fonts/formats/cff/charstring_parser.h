// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "base/byte_reader.h"
#include "fonts/formats/cff/index.h"

namespace CFF {

enum class ParseError {
  None,
  EndOfData,
  StackUnderflow,
  UnsupportedOperand,
  StackOverflow,
  InvalidSubr,
  LimitExceeded,
};

// The loop that DICTs and Type 2 charstrings have in common: it stacks operands and hands each operator to a subclass.
class CCharStringParser {
 public:
  static constexpr size_t kMaxOperands = 48;

  virtual ~CCharStringParser() = default;
  CCharStringParser(const CCharStringParser&) = delete;
  CCharStringParser& operator=(const CCharStringParser&) = delete;

  // What ended the last run.
  ParseError GetError() const { return m_error; }

 protected:
  enum class Syntax { Dict, CharString };

  struct Operand {
    int32_t integer;
    double real;
  };

  explicit CCharStringParser(Syntax syntax) : m_syntax(syntax) {}

  // `code` is one byte, or two as PFB::Escaped makes them. The operator removes the operands that it takes.
  virtual void DoOperator(uint16_t code) = 0;

  // Runs the data from an empty stack; false after an error.
  bool Start(const CData& data);
  // From DoOperator: runs other data on the same stack, and comes back.
  void Run(const CData& data);
  // Skips the rest of the data that is being run.
  void Return() { m_input = {}; }
  // End all the runs, with and without error.
  void Fail(ParseError error);
  void Stop() { m_stopped = true; }
  bool IsStopped() const { return m_stopped; }

  // From the data that is being run; none at its end, which is an error.
  std::span<const uint8_t> GetBytes(size_t count);
  uint8_t GetByte();

  size_t GetDepth() const { return m_depth; }
  // Whether an operand of a form that the data's syntax reserves was read as a fixed-point number.
  bool FoundReservedOperand() const { return m_foundReservedOperand; }
  // Removes the topmost operands and returns them, bottom first. None, and an error, when there are too few.
  std::span<const Operand> Pop(size_t count);
  std::span<const Operand> PopAll() { return std::span(m_stack).first(std::exchange(m_depth, 0)); }
  void FailWithUnderflow();

 private:
  void Step();
  void PushWhole(int32_t value) { m_stack[m_depth++] = Operand{value, static_cast<double>(value)}; }
  // The operator or operand that begins with the byte.
  void Take(uint8_t byte);
  void FailWithTooManySteps();
  Operand ReadOperand(uint8_t first);
  int32_t ReadSigned(size_t byteCount);
  Operand ReadReal();

  const Syntax m_syntax;
  ZEB::CByteReader m_input;
  std::array<Operand, kMaxOperands> m_stack = {};
  size_t m_depth = 0;
  int m_stepsLeft = 0;
  bool m_stopped = false;
  bool m_foundReservedOperand = false;
  ParseError m_error = ParseError::None;
};

}  // namespace CFF
