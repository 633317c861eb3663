// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "codecs/jpeg2000/code_stream.h"
#include "codecs/jpeg2000/jpeg2000.h"

// The file format around a code stream (T.800, Annex I).
namespace JPX {

inline constexpr double kInchesPerMetre = 1 / 0.0254;
// T.800, I.5.3.1: the depth byte of an image header that leaves each component a depth of its own.
inline constexpr uint8_t kDepthsVary = 0xFF;

struct CDotsPerMetre {
  double vertical = 0;
  double horizontal = 0;
};

// What the boxes say of the image.
struct CFileHeader {
  struct CChannel {
    uint32_t index;
    CChannelDefinition definition;
  };

  std::vector<CColorSpecification> colorSpecifications;
  std::optional<CPalette> palette;
  std::vector<CChannel> channels;
  CDotsPerMetre captureResolution;
  CDotsPerMetre displayResolution;
  // The image header gives no one depth for all components; a 'bpcc' box gives each its own.
  bool hasComponentDepths = false;
  // The number of components and the depth byte that the image header declares, when there is one; T.800, I.5.3.1
  // makes them those of the code stream.
  std::optional<uint16_t> declaredComponents;
  uint8_t declaredDepth = 0;
};

// Returns the code stream, or nothing when the boxes are damaged or hold none. The views point into `file`.
std::optional<std::span<const uint8_t>> ReadBoxes(std::span<const uint8_t> file, CFileHeader& header);

// All that comes before the bytes of a code stream that runs to the end of the file.
std::vector<uint8_t> WriteBoxes(const CFileHeader& header, const CImageLayout& layout);

}  // namespace JPX
