// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace ZEB {

// A new random UUID as 36 lower-case characters; empty when the system gives no random bytes.
std::u16string CreateUuidString();

}  // namespace ZEB
