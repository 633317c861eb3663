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
// Only the data up to the later offset are read: a decoded stream may claim far more bytes than its data hold.
inline bool IsWhiteSpaceBetween(const CObjectPtr& file, int64_t a, int64_t b) {
  const auto [start, end] = std::minmax(a, b);
  if (start < 0) return false;
  const ZEB::CStreamPtr stream = file.GetDecodedStream();
  std::vector<uint8_t> data;
  if (!ZEB::IsUsable(stream) || !stream->Reset() || !stream->ReadOn(data, static_cast<size_t>(end))) return false;
  if (end > std::ssize(data)) return false;
  return std::all_of(data.begin() + start, data.begin() + end,
                     [](uint8_t byte) { return byte == ' ' || byte == '\r' || byte == '\n'; });
}

}  // namespace PDF
