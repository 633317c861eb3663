// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cstdint>
#include <span>

#include "codecs/jbig2/jbig2.h"

// Starts a JBIG2 document that reads the input through a callback, and decompresses the page only
// if its stated size is at most 4,194,304 pixels. The decoded output is discarded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint64_t kMaxPagePixels = 1 << 22;
  const auto read = [input = std::span(data, size)](std::span<uint8_t> buffer, uint64_t offset) {
    // A read across the end is cut short: with 10 bytes of input, 8 wanted at offset 6 give 4.
    const size_t count = std::min<size_t>(buffer.size(), input.size() - offset);
    std::ranges::copy(input.subspan(offset, count), buffer.begin());
    return count;
  };

  JBIG2::TDocumentHandle document;
  if (JBIG2_Document_Start(document, read, nullptr) < 0) return 0;
  uint32_t width = 0;
  uint32_t height = 0;
  JBIG2_Document_Get_Property(*document, JBIG2::TProperty::Width, width);
  JBIG2_Document_Get_Property(*document, JBIG2::TProperty::Height, height);
  if (uint64_t{width} * height <= kMaxPagePixels) JBIG2_Document_Decompress_Page(*document, {}, [](auto, auto) {});
  return 0;
}
