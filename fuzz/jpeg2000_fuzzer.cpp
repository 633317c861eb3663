// SPDX-License-Identifier: Apache-2.0
#include <cstdint>
#include <span>

#include "streams/filters/jpx.h"
#include "streams/memory_stream.h"

// Puts a JPEG 2000 decoder, with all its checks on, over the input and reads it to the end only if
// it is valid and its stated width, height and components multiply to at most 1,048,576.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint64_t kMaxSamples = 1 << 20;
  const auto filter =
      ZEB::MakeObject<ZEB::CJPXDecodeFilter>(ZEB::MakeObject<ZEB::CMemoryStream>(std::span(data, size)),
                                             ZEB::CJPXParameters{.checks = ZEB::CJPXParameters::kAllChecks});
  const ZEB::CJPXParameters& image = filter->GetParameters();
  if (filter->IsValid() && uint64_t{image.width} * image.height * image.components <= kMaxSamples) ZEB::ReadAll(filter);
  return 0;
}
