// SPDX-License-Identifier: Apache-2.0
#include <cstddef>
#include <cstdint>
#include <span>

#include "fonts/formats/encodings/cmap_checkers.h"
#include "fonts/formats/encodings/embedded_cmap_encoding.h"
#include "fonts/formats/encodings/to_unicode.h"
#include "streams/memory_stream.h"

// Reads the input as a CMap, and then as a ToUnicode map over that CMap.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> program(data, size);
  PDF::CCMapParser(program).Parse();
  PDF::CToUnicodeParser(program).Parse();

  const PDF::CEmbeddedCMapEncoding cmap(program, nullptr);
  if (const auto map = PDF::CToUnicode::Parse(program, cmap)) {
    map->WriteCMap(ZEB::MakeObject<ZEB::CMemoryStream>(), u"Fuzz");
  }
  return 0;
}
