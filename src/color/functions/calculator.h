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
  explicit CCalculator(std::span<const uint8_t> text) : m_program(Calculator::Compile(text)) {}

  // The outputs are taken from the top of the stack, the last one first. Those that the stack does not hold, and all of
  // them on failure, are left as they are.
  bool Evaluate(std::span<const double> inputs, std::span<double> outputs) const;

 private:
  std::vector<Calculator::CValue> m_program;
};

}  // namespace PDF
