// SPDX-License-Identifier: Apache-2.0
#include "base/secret.h"

#include <cstring>

namespace ZEB {

void WipeMemory(void* data, size_t size) {
  // A call through a volatile pointer, which the compiler cannot leave out as a store to memory that dies.
  static void* (*const volatile wipe)(void*, int, size_t) = std::memset;
  if (data && size) wipe(data, 0, size);
}

}  // namespace ZEB
