// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/byte_reader.h"
#include "base/byte_writer.h"

// The marker structure of JPEG data (ITU-T T.81, annex B).
namespace JPEG {

enum TMarker : uint8_t {
  eEntropyCoded = 0x00,  // Not a marker: the data between two of them.
  eTEM = 0x01,
  eSOF0 = 0xC0,
  eDHT = 0xC4,
  eJPG = 0xC8,
  eDAC = 0xCC,
  eSOF15 = 0xCF,
  eRST0 = 0xD0,
  eSOI = 0xD8,
  eEOI = 0xD9,
  eSOS = 0xDA,
  eDQT = 0xDB,
  eDRI = 0xDD,
  eAPP0 = 0xE0,
  eAPP14 = 0xEE,
  eAPP15 = 0xEF,
  eCOM = 0xFE,
};

inline constexpr size_t kRestartMarkerCount = 8;
inline constexpr size_t kQuantizationTableSize = 64;
inline constexpr size_t kHuffmanCountsSize = 16;

struct CSegment {
  bool IsHuffmanFrame() const { return marker >= eSOF0 && marker < eJPG && marker != eDHT; }
  bool IsArithmeticFrame() const { return marker > eJPG && marker <= eSOF15 && marker != eDAC; }
  // An application segment or a comment.
  bool IsMetadata() const { return (marker >= eAPP0 && marker <= eAPP15) || marker == eCOM; }
  bool IsJFIF() const;
  // Nothing unless this is an Adobe segment.
  std::optional<uint8_t> GetAdobeTransform() const;

  void WriteTo(ZEB::CByteWriter& output) const;

  uint8_t marker;
  std::span<const uint8_t> data;  // What follows the length.
};

// The next segment or run of entropy-coded data. Nothing at EOI, and when the data end or end inside a segment.
std::optional<CSegment> ReadSegment(ZEB::CByteReader& input);

// The size of a Huffman table that begins with these code counts, the counts included.
size_t GetHuffmanTableSize(std::span<const uint8_t> counts);

}  // namespace JPEG
