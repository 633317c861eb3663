// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace ZEB {

// Marks a data error that zlib found only in the checksum at the end, after every byte had been decoded.
inline constexpr std::string_view kFlateChecksumProperty = "checksum";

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
