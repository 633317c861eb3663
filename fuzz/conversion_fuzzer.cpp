// SPDX-License-Identifier: Apache-2.0
// A whole conversion from memory, through the C interface. The size of the input picks the target.

#include <iterator>

#include "quarnel/quarnel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr TPDFCompliance kTargets[] = {ePDFA1b, ePDFA2b, ePDFA2a, ePDFA3u};
  QuarnelInitialize();
  TQuarnelConverter* converter = QuarnelCreateObject();
  QuarnelSetCompliance(converter, kTargets[size % std::size(kTargets)]);

  void* output = nullptr;
  size_t outputSize = 0;
  QuarnelConvertMemA(converter, data, size, nullptr, &output, &outputSize, nullptr, nullptr);
  QuarnelFreeMem(output);
  QuarnelDestroyObject(converter);
  QuarnelUnInitialize();
  return 0;
}
