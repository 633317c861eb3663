// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/byte_reader.h"
#include "imaging/tiff/image.h"

namespace TIFF {

// Copies JPEG data without their application segments and comments. Its fields describe the last copy, with positions
// in the output.
class CJPEGCopier {
 public:
  static constexpr size_t kMaxComponents = 8;
  static constexpr size_t kMaxTables = 4;
  using TPositions = std::array<uint32_t, kMaxTables>;

  struct CComponent {
    uint8_t identifier = 0;
    CSubsampling sampling;
    size_t quantizationTable = 0;
    size_t dcTable = 0;
    size_t acTable = 0;
  };

  // False if the data have more components or higher table numbers than there is room for.
  bool Copy(ZEB::IByteStream& output, const ZEB::CStreamPtr& source);
  // Null on failure.
  ZEB::CStreamPtr CopyToMemory(const ZEB::CStreamPtr& source);

  CExtent whole;
  std::vector<CExtent> strips;  // The runs of entropy-coded data.
  std::vector<CComponent> components;
  TPositions quantizationTables{};
  TPositions dcTables{};
  TPositions acTables{};
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t precision = 0;
  uint32_t restartInterval = 0;
  uint32_t colorTransform = 0;

 private:
  bool RecordFrame(ZEB::CByteReader data);
  bool RecordScan(ZEB::CByteReader data);
  bool RecordTables(uint8_t marker, ZEB::CByteReader data, uint32_t position);
  bool Record(uint8_t marker, ZEB::CByteReader data, uint32_t position);
};

}  // namespace TIFF
