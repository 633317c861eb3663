// SPDX-License-Identifier: Apache-2.0
// Opens the input as a PDF file, reads every object and the start of every stream, and copies it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pdf/objects/copier.h"
#include "pdf/objects/file.h"
#include "streams/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kMaxDecoded = 1 << 16;
  PDF::CFile input;
  input.SetCompliance(size % 2 ? ePDFA2b : ePDFUnk);
  if (!input.Parse(ZEB::MakeObject<ZEB::CMemoryStream>(std::span(data, size))) || !input.InitSecurityHandler({}))
    return 0;

  std::vector<uint8_t> buffer(kMaxDecoded);
  for (int number = 1; number < input.GetObjectCount(); ++number) {
    if (const ZEB::CStreamPtr decoded = input.GetObject(number).GetDecodedStream()) decoded->ReadBlock(buffer);
  }

  PDF::CFile output;
  output.Open(ZEB::MakeObject<ZEB::CMemoryStream>(), {.useObjectStreams = true});
  output.UpgradeVersion({1, 7});
  output.SetRoot(PDF::CObjectCopier(&input, &output).Copy(input.GetRoot()));
  output.Close();
  return 0;
}
