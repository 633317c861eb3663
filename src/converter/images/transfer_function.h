// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "color/functions/function.h"
#include "color/images/sample_row_filter.h"

namespace PDF {

struct CGraphicsState;

// Whether a TR or TR2 value changes no colour.
bool IsIdentityTransfer(const CObjectPtr& value);

// The transfer function that the state applies, TR2 before TR (ISO 32000-1, 8.4.5), or null where it applies none or
// one that changes no colour.
CObjectPtr FindTransferInForce(const CGraphicsState& state);

// A transfer function (ISO 32000-1, 10.5) as it acts on the 8-bit samples of a device colour space.
class CTransferFunction {
 public:
  // Null if the value changes nothing, is unusable, or does not apply to the space.
  static std::unique_ptr<CTransferFunction> Create(const CObjectPtr& value, const CColorSpace& space);

  // To whole pixels, in place.
  void Apply(std::span<uint8_t> samples) const;

 private:
  using TTable = std::array<uint8_t, 256>;

  size_t m_components = 0;
  DOC::CSampleRange m_range;
  // Either a table for each component, or one function of them all.
  std::vector<TTable> m_tables;
  std::unique_ptr<CFunction> m_function;
};

// Passes 8-bit samples through a transfer function.
class CTransferFilter final : public CSampleRowFilter {
 public:
  CTransferFilter(ZEB::CStreamPtr source, const CImageInfo& info, std::unique_ptr<CTransferFunction> function);

 private:
  bool DecodeRow(std::span<uint8_t> row) override;

  std::unique_ptr<CTransferFunction> m_function;
};

}  // namespace PDF
