// SPDX-License-Identifier: Apache-2.0
#include "imaging/trial_decode.h"

#include <vector>

#include "streams/filters/dct.h"
#include "streams/filters/jpx.h"

namespace PDF {

bool CTrialDecode::Run(ZEB::IByteStream& decoder, uint64_t size) {
  std::vector<uint8_t> block(decoder.GetBlockSize());
  for (uint64_t decoded = 0;;) {
    const size_t count = decoder.ReadSome(block);
    if (count == ZEB::kReadFailed || (GetAccumulatedMask() & (ZEB::kErrorBit | ZEB::kWarningBit))) return false;
    if (count == 0) return decoded >= size;
    decoded += count;
  }
}

bool CTrialDecode::RunJPX(const ZEB::CStreamPtr& data, uint64_t size) {
  using enum ZEB::TJPXCheck;
  constexpr ZEB::TJPXChecks kRequired{OneBestColorSpecification, ValidMethod, EqualColorDepths, DepthsInRange};
  const auto decoder = ZEB::MakeObject<ZEB::CJPXDecodeFilter>(data, ZEB::CJPXParameters{.checks = kRequired}, this);
  return decoder->GetParameters().checks == kRequired && Run(*decoder, size);
}

bool CTrialDecode::RunDCT(const ZEB::CStreamPtr& data, uint64_t size) {
  return Run(*ZEB::MakeObject<ZEB::CDCTDecodeFilter>(data, ZEB::CDCTParameters{.reportAllWarnings = true}, this), size);
}

}  // namespace PDF
