// SPDX-License-Identifier: Apache-2.0
#include "base/secret.h"

#include <openssl/crypto.h>

namespace ZEB {

void WipeMemory(void* data, size_t size) {
  if (data && size) OPENSSL_cleanse(data, size);
}

}  // namespace ZEB
