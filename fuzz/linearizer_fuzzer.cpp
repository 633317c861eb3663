// SPDX-License-Identifier: Apache-2.0
// Linearizes the input into memory, as the file layer does with a file that it has just written.

#include <cstddef>
#include <cstdint>
#include <span>

#include "pdf/objects/file.h"
#include "streams/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PDF::CFile::SaveLinearizedMemory(std::span(data, size), {}, ZEB::MakeObject<ZEB::CMemoryStream>());
  return 0;
}
