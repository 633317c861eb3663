// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace DOC {

// The interval of one component that its 8-bit samples 0 to 255 stand for.
struct CSampleRange {
  // `ranges` holds a minimum and a maximum for each component.
  static constexpr CSampleRange At(std::span<const double> ranges, size_t component) {
    return {ranges[2 * component], ranges[2 * component + 1]};
  }

  constexpr double ToValue(uint8_t sample) const { return minimum + sample * (maximum - minimum) / 255; }

  // Truncates. A value outside the interval gives its nearer end; an interval without width gives 0.
  constexpr uint8_t ToSample(double value) const {
    const double sample = maximum == minimum ? 0 : (value - minimum) / (maximum - minimum) * 255;
    return sample >= 255 ? 255 : sample > 0 ? static_cast<uint8_t>(sample) : 0;
  }

  bool operator==(const CSampleRange&) const = default;

  double minimum = 0;
  double maximum = 1;
};

}  // namespace DOC
