// SPDX-License-Identifier: Apache-2.0
// A whole conversion from memory, through the C interface. The size of the input picks the target.

#include <cstdint>
#include <iterator>

#include "quarnel/quarnel.h"

namespace {

struct CTarget {
  TPDFCompliance compliance;
  bool allowDowngrade;
};

constexpr CTarget kTargets[] = {
    {ePDFA1b, false}, {ePDFA2b, false}, {ePDFA2a, false}, {ePDFA3u, false}, {ePDFA2u, true},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CTarget& target = kTargets[size % std::size(kTargets)];
  QuarnelInitialize();
  TQuarnelConverter* converter = QuarnelCreateObject();
  QuarnelSetCompliance(converter, target.compliance);
  QuarnelSetAllowDowngrade(converter, target.allowDowngrade);

  void* output = nullptr;
  size_t outputSize = 0;
  QuarnelConvertMemA(converter, data, size, nullptr, &output, &outputSize, nullptr, nullptr);
  QuarnelFreeMem(output);
  QuarnelDestroyObject(converter);
  QuarnelUnInitialize();
  return 0;
}
