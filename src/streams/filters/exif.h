// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace ZEB {

// What the first image directory of an Exif block says about the image. 0 stands for a missing value.
struct SExifInfo {
  uint32_t orientation = 0;
  // Dots per inch.
  double xResolution = 0;
  double yResolution = 0;
};

inline constexpr double kCentimetersPerInch = 2.54;

// Reads the payload of a JPEG APP1 segment; nothing when that is not an Exif block with a directory.
std::optional<SExifInfo> ReadExif(std::span<const uint8_t> segment);

}  // namespace ZEB
