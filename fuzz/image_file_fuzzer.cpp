// SPDX-License-Identifier: Apache-2.0
#include <cstdint>
#include <span>

#include "imaging/codec.h"
#include "streams/memory_stream.h"

// Opens the input with the codec that CCodec::Create picks and decodes up to three pages, passing
// over any whose samples would take more than 4 MiB. An input of even size is read in decode-only
// mode.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int kMaxPages = 3;
  constexpr size_t kMaxPageBytes = 1 << 22;
  const ZEB::CStreamPtr file = ZEB::MakeObject<ZEB::CMemoryStream>(std::span(data, size));
  const auto codec = PDF::CCodec::Create(nullptr, file);
  if (!codec || !codec->Open(file)) return 0;
  codec->SetDecodeOnly(size % 2 == 0);
  for (int page = 1; page <= kMaxPages && codec->SelectPage(page); ++page) {
    if (codec->GetRowBytes() * codec->GetDescription().height <= kMaxPageBytes) codec->GetSamples();
  }
  return 0;
}
