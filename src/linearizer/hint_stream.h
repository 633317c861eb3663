// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "linearizer/input.h"

namespace PDL {

// Where an object was written.
struct CPlacement {
  int32_t number = 0;  // In the output.
  int64_t start = 0;
  int64_t end = 0;
};

// Values packed with as many bits each as their range needs, or with a given number.
struct PDBitStream {
  enum class TBase { Zero, Least };
  PDBitStream(std::span<const uint32_t> values, TBase base, std::optional<uint32_t> width = {});

  uint32_t least = 0;
  uint32_t bits = 0;
  std::vector<uint8_t> bytes;
};

// The primary hint stream (ISO 32000-1, F.4), before compression. `placements` are by input number and as they would be
// without the hint stream.
PDValue CreateHintStream(const PDLInput& input, std::span<const CPlacement> placements);

}  // namespace PDL
