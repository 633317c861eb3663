// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "color/spaces/color.h"
#include "color/spaces/sample_range.h"
#include "color/spaces/sample_table.h"
#include "pdf/objects/semantic_object.h"

namespace PDF {

// A function of ISO 32000-1, 7.10, or an array of them that each give one output. It has at most DOC::kMaxComponents
// inputs and outputs, and belongs to one thread at a time.
class CFunction : public CTypedObject {
 public:
  // Null, and traced, for an object that is not a usable function.
  static std::unique_ptr<CFunction> Create(const CObjectPtr& object);
  // The same, but a sampled function is made without reading its samples, which then read as missing: for the checks
  // that need only the inputs and outputs of a function, and that run at each use of it, whatever the size of its
  // table.
  static std::unique_ptr<CFunction> CreateWithoutSamples(const CObjectPtr& object);
  // True for a function, or an array of functions, of which a function or a part of a stitching function names no
  // known type (ISO 32000-1, 7.10.1) or lacks what readers cannot do without and the copy cannot make up for: a Domain
  // and a Range of numbers, the stream and the Range of a sampled or calculator function, the Size of a sampled one
  // with a positive integer for each input and its BitsPerSample of one of the depths, the N, only numbers in the
  // arrays C0 and C1 of an exponential one and as many of them in one as in the other (one that is no array counting as
  // the default of one value), the Functions of a stitching one, of one input and as many outputs as each other.
  // Readers make nothing of such a function.
  static bool LacksWhatItsTypeNeeds(const CObjectPtr& object);
  // True for a function, or an array of functions, whose stitching functions nest deeper, or are more, than a function
  // is read with, as one that is a part of itself does without end, or one that lists another twice at each level; and
  // for one whose sampled tables hold more samples than it is read with.
  static bool IsBeyondReadLimits(const CObjectPtr& object);

  ~CFunction() override;

  int GetInputCount() const { return m_inputCount; }
  int GetOutputCount() const { return m_outputCount; }

  // The count of `inputs` is not looked at.
  DOC::CColor Evaluate(const DOC::CColor& inputs) const;
  // Missing inputs are 0. Outputs that there is no room for are dropped; those that the function does not produce stay.
  void Evaluate(std::span<const double> inputs, std::span<double> outputs) const;

  // Maps `count` pixels, of a byte for each input, to pixels of a byte for each output. The ranges hold the minimum and
  // the maximum that the bytes of each component stand for. False if a range or a buffer is too short.
  virtual bool EvaluateSamples(std::span<const uint8_t> input, std::span<const double> inputRanges,
                               std::span<uint8_t> output, std::span<const double> outputRanges, size_t count) const;

  // Evaluate, in place: it writes the first GetOutputCount components, and may leave some as they are.
  virtual void Compute(const DOC::CColor& inputs, DOC::CColor& outputs) const = 0;

 protected:
  CFunction(CObjectPtr object, int inputCount, int outputCount);

 private:
  void EvaluatePixels(std::span<const uint8_t> input, std::span<const double> inputRanges, std::span<uint8_t> output,
                      std::span<const double> outputRanges, size_t count) const;

  // The results of a one-input function for the ranges that were used last.
  struct CTabulation {
    DOC::CSampleRange inputRange;
    std::vector<double> outputRanges;
    DOC::CSampleTable table;
  };

  int m_inputCount;
  int m_outputCount;
  mutable CTabulation m_tabulation;
};

}  // namespace PDF
