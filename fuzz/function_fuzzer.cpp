// SPDX-License-Identifier: Apache-2.0
#include <cstdint>
#include <span>
#include <vector>

#include "color/functions/calculator.h"
#include "color/functions/function.h"
#include "pdf/objects/file.h"
#include "streams/memory_stream.h"

namespace {

// Evaluates functions from two sources: the input as a calculator program on fixed operands, and
// whatever functions objects 1 to 16 of the input yield as a PDF file. Exercise gives each of the
// latter single colours and then byte samples.
constexpr int kMaxObjects = 16;

void Exercise(const PDF::CFunction& function) {
  for (const double x : {-1e300, 0.0, 0.3, 1.0}) function.Evaluate(DOC::CColor(std::vector(DOC::kMaxComponents, x)));

  std::vector<double> ranges;
  // Adds a pair 0, 1 per component, so that the same list can serve as the input ranges and the
  // output ranges below.
  for (int i = 0; i < DOC::kMaxComponents; ++i) ranges.insert(ranges.end(), {0, 1});
  std::vector<uint8_t> input(DOC::kMaxComponents, 77), output(DOC::kMaxComponents);
  function.EvaluateSamples(input, ranges, output, ranges, 1);
}

}  // namespace

// The input is read both as a calculator program and as a PDF file whose objects are functions.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const double inputs[] = {0.25, -3};
  double outputs[4] = {};
  PDF::CCalculator({data, size}).Evaluate(inputs, outputs);

  PDF::CFile file;
  if (!file.Parse(ZEB::MakeObject<ZEB::CMemoryStream>(std::span(data, size)))) return 0;
  for (int number = 1; number <= kMaxObjects; ++number) {
    if (const auto function = PDF::CFunction::Create(file.GetObject(number))) Exercise(*function);
  }
  return 0;
}
