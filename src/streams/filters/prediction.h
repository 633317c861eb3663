// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "streams/row_decode_filter.h"

namespace ZEB {

struct CPredictionParameters {
  int32_t predictor = 1;
  int32_t colors = 1;
  int32_t columns = 1;
  int32_t bitsPerComponent = 8;
};

// Undoes the TIFF predictor 2 and the PNG predictors 10 to 15 (ISO 32000-1, 7.4.4.4). Any other predictor delivers
// nothing; a geometry without a sensible row size makes the filter invalid. A last row that is cut short is completed.
class CPredictionDecodeFilter final : public CRowDecodeFilter {
 public:
  explicit CPredictionDecodeFilter(CStreamPtr source, const CPredictionParameters& parameters = {});

  bool IsValid() const override { return m_hasValidGeometry && CRowDecodeFilter::IsValid(); }
  bool Reset() override;
  size_t OnRead(std::span<uint8_t> buffer) override;

 private:
  bool DecodeRow(std::span<uint8_t> row) override;

  CPredictionParameters m_parameters;
  bool m_isSupported = false;
  bool m_hasValidGeometry = true;
  std::vector<uint8_t> m_priorRow;
};

}  // namespace ZEB
