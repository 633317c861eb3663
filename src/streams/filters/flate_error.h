// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "base/error.h"

namespace ZEB {

// An error whose code carries a result of zlib.
class CFlateError final : public CError {
 public:
  explicit CFlateError(int status, TSeverity severity = TSeverity::Error)
      : CError(kFacility | (severity == TSeverity::Error ? kErrorBit : kWarningBit) |
               (static_cast<uint32_t>(status) & kNumberMask)) {}

 private:
  static constexpr uint32_t kFacility = 0x0A110000;
  static constexpr uint32_t kNumberMask = kWarningBit - 1;
};

}  // namespace ZEB
