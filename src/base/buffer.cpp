// SPDX-License-Identifier: Apache-2.0
#include "base/buffer.h"

#include <cstdlib>

#include "base/error.h"

namespace ZEB {

void* Alloc(size_t size) {
  // A size of 0 asks for one byte, because malloc(0) may return null without having failed.
  void* block = size <= PTRDIFF_MAX ? std::malloc(std::max<size_t>(size, 1)) : nullptr;
  if (!block) throw GetOutOfMemoryError();
  return block;
}

void Free(void* block) { std::free(block); }

}  // namespace ZEB
