// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>

#include "base/error.h"

namespace ZEB {

// The calling thread's last error, where operations that only answer true or false leave the reason.
class CTLSError {
 public:
  CTLSError() = delete;

  // Code 0 when there is none. The reference holds until the thread's next change of the slot.
  static const CContextError& Get();
  // Empties the slot. Never null.
  static std::unique_ptr<CContextError> Take();

  static void Set(const IError& error);
  // Success (code 0) allocates nothing.
  static void SetCode(uint32_t code);
};

}  // namespace ZEB
