// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "base/error_handler.h"
#include "streams/stream.h"

namespace PDF {

// Finds out whether compressed data may go into a PDF as they are. It is the error context of their decoder.
class CTrialDecode final : public ZEB::CErrorHandler {
 public:
  CTrialDecode() { SetThreshold(ZEB::TReportThreshold::Warnings); }

  // Whether the decoder delivers at least `size` bytes, without an error or a warning.
  bool Run(ZEB::IByteStream& decoder, uint64_t size);
  // The same for JPEG 2000 data, which must also keep to what PDF allows.
  bool RunJPX(const ZEB::CStreamPtr& data, uint64_t size);
  bool RunDCT(const ZEB::CStreamPtr& data, uint64_t size);
};

}  // namespace PDF
