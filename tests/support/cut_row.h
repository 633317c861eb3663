// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "streams/filters/flate.h"
#include "streams/filters/prediction.h"
#include "streams/memory_stream.h"
#include "support/files.h"

namespace Support {

// A predictor whose one row claims 2 GB: a few bytes of data make the rest of that row.
inline constexpr ZEB::CPredictionParameters kHugeRow = {.predictor = 12, .columns = INT32_MAX};
// The same as the decode parameters of a PDF stream.
inline constexpr std::string_view kHugeRowEntries =
    "/Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 2147483647>>";

// `data` as the start of that row, unpredicted: the completion of the cut row follows it.
inline ZEB::CObjectPtr<ZEB::CPredictionDecodeFilter> CutRowAfter(std::string_view data) {
  return ZEB::MakeObject<ZEB::CPredictionDecodeFilter>(ZEB::MakeObject<ZEB::CMemoryStream>('\0' + std::string(data)),
                                                       kHugeRow);
}

// The encoded data of a stream with kHugeRowEntries that decodes to `data` and the completion.
inline std::string EncodedCutRowAfter(std::string_view data) {
  const auto target = ZEB::MakeObject<ZEB::CMemoryStream>();
  {
    const auto encoder = ZEB::MakeObject<ZEB::CFlateEncodeFilter>(target);
    encoder->WriteAll(Bytes('\0' + std::string(data)));
  }
  return Text(target->GetBytes());
}

}  // namespace Support
