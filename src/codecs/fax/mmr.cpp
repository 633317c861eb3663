// SPDX-License-Identifier: Apache-2.0
#include "codecs/fax/mmr.h"

#include <utility>

#include "codecs/fax/codes.h"
#include "codecs/fax/row_decoder.h"
#include "codecs/fax/row_encoder.h"

namespace FAX {

// Codes a bitmap row by row, each row against the one above. Two CRow objects trade places after
// each row, and the first reference is an empty one, which counts as white.
std::optional<size_t> DecodeMmr(std::span<const uint8_t> data, const SBitmapLayout& layout, std::span<uint8_t> bitmap) {
  CBitReader reader(data);
  CRow reference(layout.width);
  CRow row(layout.width);
  for (uint32_t y = 0; y < layout.height; ++y) {
    if (DecodeRow2D(reader, reference, row) != RowEnd::Complete) return std::nullopt;
    row.Pack(bitmap.subspan(y * layout.stride), Color::Black);
    std::swap(reference, row);
  }

  constexpr int kEndOfBlockBits = kEndOfBlockLength * kEndOfLine.length;
  constexpr uint32_t kEndOfBlock = kEndOfLine.bits << kEndOfLine.length | kEndOfLine.bits;
  // The closing code is optional: without it the bits stay unread, and the bitmap is complete all
  // the same.
  if (reader.Peek(kEndOfBlockBits) == kEndOfBlock) reader.Drop(kEndOfBlockBits);
  return reader.GetConsumedSize();
}

std::vector<uint8_t> EncodeMmr(std::span<const uint8_t> bitmap, const SBitmapLayout& layout) {
  CBitWriter writer;
  CRow reference(layout.width);
  CRow row(layout.width);
  // Rows of width 0 must write nothing, because DecodeRow2D finds them full at once and reads no
  // code for them; EncodeRow2D would write one.
  for (uint32_t y = 0; y < layout.height && layout.width != 0; ++y) {
    row.Unpack(bitmap.subspan(y * layout.stride), Color::Black);
    EncodeRow2D(writer, reference, row);
    std::swap(reference, row);
  }
  for (int i = 0; i < kEndOfBlockLength; ++i) writer.Write(kEndOfLine);
  writer.PadTo();
  return std::move(writer.GetBytes());
}

}  // namespace FAX
