// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "color/functions/calculator_program.h"

namespace PDF {

// The program of a type 4 function, compiled once and run for every evaluation.
class CCalculator {
 public:
  explicit CCalculator(std::span<const uint8_t> text) : m_program(Calculator::Compile(text, &m_numbers)) {}

  // The outputs are taken from the top of the stack, the last one first. Those that the stack does not hold, and all of
  // them on failure, are left as they are.
  bool Evaluate(std::span<const double> inputs, std::span<double> outputs) const;
  const Calculator::CNumberLimits& GetNumberLimits() const { return m_numbers; }

 private:
  // Before the program, which its compilation fills.
  Calculator::CNumberLimits m_numbers;
  std::vector<Calculator::CValue> m_program;
};

}  // namespace PDF
