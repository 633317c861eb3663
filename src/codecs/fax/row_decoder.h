// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>

#include "codecs/fax/bit_io.h"
#include "codecs/fax/row.h"

namespace FAX {

// Why the decoding of a row stopped.
enum class RowEnd {
  Complete,
  // An EOL, or the fill in front of one; it is not consumed.
  EndOfLine,
  EndOfData,
  InvalidCode,
  // An extension other than uncompressed mode.
  UnsupportedExtension,
  // One of the two runs of horizontal mode cannot be decoded.
  InvalidHorizontalRun,
};

// Both replace the content of `row`, which stays short unless the result is Complete.
RowEnd DecodeRow1D(CBitReader& reader, CRow& row);
RowEnd DecodeRow2D(CBitReader& reader, const CRow& reference, CRow& row);

// One run with its make-up codes; nothing at a code that belongs to no run of this colour.
std::optional<int64_t> ReadRun(CBitReader& reader, Color color);

// Whether an EOL, fill or the end of the data comes next.
bool IsAtEndOfLine(CBitReader& reader);
// Moves to the start of the next EOL; false when there is none.
bool FindEndOfLine(CBitReader& reader);
// Consumes the next EOL and all in front of it.
bool SkipEndOfLine(CBitReader& reader);

}  // namespace FAX
