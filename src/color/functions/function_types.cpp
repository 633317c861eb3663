// SPDX-License-Identifier: Apache-2.0
#include "color/functions/function_types.h"

#include <array>
#include <cmath>

namespace PDF {

// Computes the outputs of each kind of function. The dictionary kinds clamp their inputs to the
// domain first, and the sampled, exponential and calculator ones clamp their results to the range
// last. Stitching functions and arrays hand the work to the Compute of the functions they own, so
// calls nest as the objects do.
CDictionaryFunction::CDictionaryFunction(const CFunctionSignature& signature)
    : CFunction(signature.object, static_cast<int>(signature.domain.size()), static_cast<int>(signature.range.size())),
      m_domain(signature.domain),
      m_range(signature.range) {}

// Types 2 and 3 read input 0 even when Domain is an empty array; the default interval then
// applies.
double CDictionaryFunction::ClampInput(const DOC::CColor& inputs, size_t index) const {
  return (index < m_domain.size() ? m_domain[index] : CFunctionInterval()).Clamp(inputs[index]);
}

double CType0Function::GetSample(size_t index) const {
  const size_t bits = m_grid.bitsPerSample, endBit = (index + 1) * bits;
  uint64_t window = 0;
  for (size_t i = index * bits / 8; i * 8 < endBit; ++i) {
    window = window << 8 | (i < m_grid.data.size() ? m_grid.data[i] : 0xFF);
  }
  // Drops the bits after the sample, then masks those before it. With 12 bits, sample 0 ends at
  // bit 12, so two bytes are read and shifted by 4; sample 1 ends at bit 24 and needs no shift.
  return static_cast<double>(window >> (8 - endBit % 8) % 8 & ((uint64_t{1} << bits) - 1));
}

// Each axis doubles the reads: three inputs between grid points blend 8 samples.
double CType0Function::Interpolate(size_t index, std::span<const CAxis> axes) const {
  if (axes.empty()) return GetSample(index);
  const auto [stride, fraction] = axes.back();
  const std::span<const CAxis> inner = axes.first(axes.size() - 1);
  return fraction * Interpolate(index + stride, inner) + (1 - fraction) * Interpolate(index, inner);
}

void CType0Function::Compute(const DOC::CColor& inputs, DOC::CColor& outputs) const {
  std::array<CAxis, DOC::kMaxComponents> axes;
  size_t axisCount = 0, origin = 0, stride = m_range.size();
  for (size_t i = 0; i < m_domain.size(); ++i) {
    const CFunctionInterval grid = {0, m_grid.sizes[i] - 1.0};
    const double position = grid.Clamp(m_domain[i].MapTo(m_grid.encode[i], ClampInput(inputs, i)));
    const size_t point = static_cast<size_t>(position);
    // `position` is at most the last point, so a fraction implies a next point and `index +
    // stride` stays in the grid.
    if (position > point) axes[axisCount++] = {stride, position - point};
    // The first input varies fastest. With 3 outputs and sizes 4 and 3 the strides are 3 and 12,
    // so point (2, 1) starts at 18.
    origin += point * stride;
    stride *= m_grid.sizes[i];
  }

  const double levels = static_cast<double>(uint64_t{1} << m_grid.bitsPerSample);
  const CFunctionInterval samples = {0, m_grid.bitsPerSample < 32 ? levels - 1 : levels};
  for (size_t j = 0; j < m_range.size(); ++j) {
    const double sample = Interpolate(origin + j, std::span(axes).first(axisCount));
    outputs[j] = m_range[j].Clamp(samples.MapTo(m_grid.decode[j], sample));
  }
}

CType2Function::CType2Function(const CFunctionSignature& signature)
    : CDictionaryFunction(signature), m_exponent(signature.object["N"].GetRealValue()) {
  const CObjectPtr start = signature.object["C0"], end = signature.object["C1"];
  for (int j = 0; j < GetOutputCount(); ++j) m_ends.push_back({start[j].GetRealValue(0), end[j].GetRealValue(1)});
}

void CType2Function::Compute(const DOC::CColor& inputs, DOC::CColor& outputs) const {
  const double x = ClampInput(inputs, 0);
  // With N = 2, an input of 0.5 gives a share of 0.25, a quarter of the way from C0 to C1.
  const double share = m_exponent == 1 ? x : std::pow(x, m_exponent);
  for (size_t j = 0; j < m_ends.size(); ++j) {
    outputs[j] = m_range[j].Clamp(m_ends[j].minimum + share * (m_ends[j].maximum - m_ends[j].minimum));
  }
}

void CType3Function::Compute(const DOC::CColor& inputs, DOC::CColor& outputs) const {
  const double x = ClampInput(inputs, 0);
  for (const CSegment& segment : m_segments) {
    const auto [low, high] = segment.bounds;
    // A bound belongs to the segment above it; only the last segment includes its upper end. An
    // input in no segment leaves `outputs` as they are.
    if (low <= x && (x < high || (x == high && &segment == &m_segments.back()))) {
      segment.function->Compute({segment.bounds.MapTo(segment.encode, x)}, outputs);
      return;
    }
  }
}

void CType4Function::Compute(const DOC::CColor& inputs, DOC::CColor& outputs) const {
  std::array<double, DOC::kMaxComponents> operands;
  for (size_t i = 0; i < m_domain.size(); ++i) operands[i] = ClampInput(inputs, i);
  m_calculator.Evaluate(std::span(operands).first(m_domain.size()), {&outputs[0], m_range.size()});
  for (size_t j = 0; j < m_range.size(); ++j) outputs[j] = m_range[j].Clamp(outputs[j]);
}

// The base is initialized before `m_elements`, so `elements` is still whole when its counts are
// read.
CFunctionArray::CFunctionArray(CObjectPtr array, TFunctions elements)
    : CFunction(std::move(array), elements.empty() ? 1 : elements.front()->GetInputCount(),
                static_cast<int>(elements.size())),
      m_elements(std::move(elements)) {}

void CFunctionArray::Compute(const DOC::CColor& inputs, DOC::CColor& outputs) const {
  DOC::CColor results;
  for (size_t i = 0; i < m_elements.size(); ++i) {
    // Lets an element that writes nothing keep the caller's value.
    results[0] = outputs[i];
    m_elements[i]->Compute(inputs, results);
    outputs[i] = results[0];
  }
}

}  // namespace PDF
