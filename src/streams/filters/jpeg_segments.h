// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "base/flags.h"
#include "streams/stream.h"

namespace ZEB {

enum class TJpegSegment : uint32_t {
  StartOfImage = 0x1,
  EndOfImage = 0x2,
  HuffmanFrame = 0x4,
  QuantizationTable = 0x8,
  HuffmanTable = 0x10,
  RestartInterval = 0x20,
  StartOfScan = 0x40,
  // The data end inside a marker, or a table or scan header is empty.
  Damaged = 0x80,
  ArithmeticFrame = 0x100,
};
using TJpegSegments = CFlags<TJpegSegment>;

struct CJpegScan {
  TJpegSegments segments;
  int64_t bytesWalked = 0;  // 0 unless the data begin with SOI.
};

// Walks the markers (ITU-T T.81, B.1) of the JPEG data in a range of a seekable stream, up to EOI.
CJpegScan ScanSegments(const CStreamPtr& stream, int64_t offset = 0, int64_t length = kCopyAll);

}  // namespace ZEB
