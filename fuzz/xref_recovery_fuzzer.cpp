// SPDX-License-Identifier: Apache-2.0
// The input is a PDF file whose cross-reference cannot be trusted: a last startxref is appended that points past the
// end, or, for an input of odd size, into its middle. The file is then read as a damaged one, object by object.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pdf/objects/file.h"
#include "streams/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kMaxDecoded = 1 << 16;
  constexpr int kMaxObjects = 4096;
  // Beyond the end of the input and of the tail appended to it.
  constexpr size_t kPastTheEnd = 1000;
  std::vector<uint8_t> damaged(data, data + size);
  const size_t pointed = size % 2 ? size / 2 : size + kPastTheEnd;
  const std::string tail = "\nstartxref\n" + std::to_string(pointed) + "\n%%EOF\n";
  damaged.insert(damaged.end(), tail.begin(), tail.end());

  PDF::CFile file;
  if (!file.Parse(ZEB::MakeObject<ZEB::CMemoryStream>(std::span<const uint8_t>(damaged))) ||
      !file.InitSecurityHandler({})) {
    return 0;
  }
  file.GetRoot();
  std::vector<uint8_t> buffer(kMaxDecoded);
  for (int number = 1; number < std::min(file.GetObjectCount(), kMaxObjects); ++number) {
    if (const ZEB::CStreamPtr decoded = file.GetObject(number).GetDecodedStream()) decoded->ReadBlock(buffer);
  }
  return 0;
}
