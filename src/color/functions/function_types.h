// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "color/functions/calculator.h"
#include "color/functions/function.h"

// The kinds of function. CFunction::Create checks what their constructors are given.
namespace PDF {

struct CFunctionInterval {
  // NaN gives the upper end.
  double Clamp(double value) const { return std::max(minimum, std::min(maximum, value)); }

  // Linearly, onto `target`. An interval without width gives NaN, which the next Clamp turns into an upper end.
  double MapTo(const CFunctionInterval& target, double value) const {
    return target.minimum + (value - minimum) * (target.maximum - target.minimum) / (maximum - minimum);
  }

  double minimum = -100000;
  double maximum = 100000;
};

using TFunctionIntervals = std::vector<CFunctionInterval>;
using TFunctions = std::vector<std::unique_ptr<CFunction>>;

// What all function dictionaries have: an interval for each input and for each output.
struct CFunctionSignature {
  CObjectPtr object;
  TFunctionIntervals domain;
  TFunctionIntervals range;
};

// A function that a dictionary describes.
class CDictionaryFunction : public CFunction {
 protected:
  explicit CDictionaryFunction(const CFunctionSignature& signature);

  double ClampInput(const DOC::CColor& inputs, size_t index) const;

  TFunctionIntervals m_domain;
  TFunctionIntervals m_range;
};

// Interpolates linearly in a grid of samples.
class CType0Function final : public CDictionaryFunction {
 public:
  struct CGrid {
    std::vector<int> sizes;
    TFunctionIntervals encode;
    TFunctionIntervals decode;
    int bitsPerSample;
    // Packed as in the stream. Bytes that are missing count as 0xFF.
    std::vector<uint8_t> data;
  };

  CType0Function(const CFunctionSignature& signature, CGrid grid)
      : CDictionaryFunction(signature), m_grid(std::move(grid)) {}

  void Compute(const DOC::CColor& inputs, DOC::CColor& outputs) const override;

 private:
  // An input that lies between two grid points.
  struct CAxis {
    size_t stride;
    double fraction;
  };

  double GetSample(size_t index) const;
  double Interpolate(size_t index, std::span<const CAxis> axes) const;

  CGrid m_grid;
};

// Exponential interpolation between two colours.
class CType2Function final : public CDictionaryFunction {
 public:
  explicit CType2Function(const CFunctionSignature& signature);

  void Compute(const DOC::CColor& inputs, DOC::CColor& outputs) const override;

 private:
  double m_exponent;
  TFunctionIntervals m_ends;  // C0 and C1.
};

// Stitches functions together, each over a stretch of the domain.
class CType3Function final : public CDictionaryFunction {
 public:
  struct CSegment {
    CFunctionInterval bounds;
    CFunctionInterval encode;
    std::unique_ptr<CFunction> function;
  };

  CType3Function(const CFunctionSignature& signature, std::vector<CSegment> segments)
      : CDictionaryFunction(signature), m_segments(std::move(segments)) {}

  void Compute(const DOC::CColor& inputs, DOC::CColor& outputs) const override;

 private:
  std::vector<CSegment> m_segments;
};

// Runs a PostScript calculator program.
class CType4Function final : public CDictionaryFunction {
 public:
  CType4Function(const CFunctionSignature& signature, std::span<const uint8_t> program)
      : CDictionaryFunction(signature), m_calculator(program) {}

  void Compute(const DOC::CColor& inputs, DOC::CColor& outputs) const override;
  const Calculator::CNumberLimits& GetNumberLimits() const { return m_calculator.GetNumberLimits(); }

 private:
  CCalculator m_calculator;
};

// Each element gives one output for the same inputs.
class CFunctionArray final : public CFunction {
 public:
  CFunctionArray(CObjectPtr array, TFunctions elements);

  void Compute(const DOC::CColor& inputs, DOC::CColor& outputs) const override;

 private:
  TFunctions m_elements;
};

}  // namespace PDF
