// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "pdf/objects/object_ptr.h"
#include "streams/stream.h"

namespace PDF {

// Whether the decoded data of a font file hold only spaces and line ends between two offsets, given in either order.
// Producers differ in whether they count such padding to the font program.
// The data are read in pieces up to the later offset, and no further than the first other byte: a decoded stream may
// claim far more bytes than its data hold.
inline bool IsWhiteSpaceBetween(const CObjectPtr& file, int64_t a, int64_t b) {
  const auto [start, end] = std::minmax(a, b);
  if (start < 0) return false;
  const ZEB::CStreamPtr stream = file.GetDecodedStream();
  if (!ZEB::IsUsable(stream) || !stream->Reset()) return false;
  std::vector<uint8_t> piece(size_t{1} << 16);
  for (int64_t position = 0; position < end;) {
    const size_t asked = static_cast<size_t>(std::min<int64_t>(std::ssize(piece), end - position));
    const size_t read = stream->ReadFull(std::span(piece).first(asked));
    if (read == 0 || read == ZEB::kReadFailed) return false;
    const auto first = piece.begin() + std::clamp<int64_t>(start - position, 0, static_cast<int64_t>(read));
    const bool isWhite = std::all_of(first, piece.begin() + static_cast<std::ptrdiff_t>(read),
                                     [](uint8_t byte) { return byte == ' ' || byte == '\r' || byte == '\n'; });
    if (!isWhite) return false;
    position += static_cast<int64_t>(read);
  }
  return true;
}

}  // namespace PDF
