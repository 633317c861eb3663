// SPDX-License-Identifier: Apache-2.0
#include "color/functions/function.h"

#include <algorithm>

#include "base/trace.h"

namespace PDF {

// Evaluates colours and rows of byte pixels, leaving the formula itself to the subclass's Compute.
// Pixels are decoded with the input ranges, computed, and encoded with the output ranges. A
// one-input function goes through a table kept until the ranges change, so even const calls write
// shared state. The counts are clamped to kMaxComponents, which the fixed arrays in EvaluatePixels
// rely on.
CFunction::CFunction(CObjectPtr object, int inputCount, int outputCount)
    : CTypedObject(std::move(object)),
      m_inputCount(std::clamp(inputCount, 0, DOC::kMaxComponents)),
      m_outputCount(std::clamp(outputCount, 0, DOC::kMaxComponents)) {}

CFunction::~CFunction() = default;

DOC::CColor CFunction::Evaluate(const DOC::CColor& inputs) const {
  DOC::CColor outputs;
  outputs.SetCount(m_outputCount);
  Compute(inputs, outputs);
  return outputs;
}

void CFunction::Evaluate(std::span<const double> inputs, std::span<double> outputs) const {
  // Starts from the caller's values, since Compute may skip components and those must come back
  // unchanged.
  DOC::CColor results(outputs);
  Compute(DOC::CColor(inputs), results);
  for (size_t i = 0; i < std::min<size_t>(outputs.size(), m_outputCount); ++i) outputs[i] = results[i];
}

bool CFunction::EvaluateSamples(std::span<const uint8_t> input, std::span<const double> inputRanges,
                                std::span<uint8_t> output, std::span<const double> outputRanges, size_t count) const {
  const size_t inputs = m_inputCount, outputs = m_outputCount;
  if (inputRanges.size() < 2 * inputs || outputRanges.size() < 2 * outputs) {
    ZEB::TraceError("PDF Functions", "Invalid decode or encode range.");
    return false;
  }
  // The zero tests come first because of the divisions, which also avoid a product that could
  // overflow: 10 bytes at 3 inputs hold 3 whole pixels, so a `count` of 4 fails.
  if (inputs == 0 || outputs == 0 || input.size() / inputs < count || output.size() / outputs < count) return false;
  if (inputs > 1) {
    EvaluatePixels(input, inputRanges, output, outputRanges, count);
    return true;
  }

  const DOC::CSampleRange inputRange = DOC::CSampleRange::At(inputRanges, 0);
  // The table holds encoded results, so a change in either range makes it stale.
  if (inputRange != m_tabulation.inputRange || !std::ranges::equal(outputRanges, m_tabulation.outputRanges)) {
    m_tabulation = {inputRange, {outputRanges.begin(), outputRanges.end()}};
  }
  m_tabulation.table.Fill(outputs, [&](std::span<const uint8_t> samples, std::span<uint8_t> results, size_t entries) {
    EvaluatePixels(samples, inputRanges, results, outputRanges, entries);
    return true;
  });
  m_tabulation.table.Map(input.first(count), output);
  return true;
}

// A run of equal pixels is evaluated once.
void CFunction::EvaluatePixels(std::span<const uint8_t> input, std::span<const double> inputRanges,
                               std::span<uint8_t> output, std::span<const double> outputRanges, size_t count) const {
  const size_t inputs = m_inputCount, outputs = m_outputCount;
  std::array<uint8_t, DOC::kMaxComponents> lastPixel{}, lastResult{};
  DOC::CColor values, results;
  for (size_t i = 0; i < count; ++i) {
    const std::span<const uint8_t> pixel = input.subspan(i * inputs, inputs);
    // Without the test of `i`, a first pixel of zeros would match the initial `lastPixel` and get
    // a result that was not computed.
    if (i == 0 || !std::equal(pixel.begin(), pixel.end(), lastPixel.begin())) {
      std::ranges::copy(pixel, lastPixel.begin());
      for (size_t j = 0; j < inputs; ++j) values[j] = DOC::CSampleRange::At(inputRanges, j).ToValue(pixel[j]);
      // Compute may leave components as they are; without this reset they would carry over from an
      // earlier pixel.
      for (size_t j = 0; j < outputs; ++j) results[j] = 0;
      Compute(values, results);
      for (size_t j = 0; j < outputs; ++j) lastResult[j] = DOC::CSampleRange::At(outputRanges, j).ToSample(results[j]);
    }
    std::copy_n(lastResult.begin(), outputs, &output[i * outputs]);
  }
}

}  // namespace PDF
