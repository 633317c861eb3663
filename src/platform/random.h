// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

namespace Platform {

// Bytes fit for keys. Throws std::system_error when the system has none to give, so weak ones are never used.
void FillRandom(std::span<uint8_t> bytes);

}  // namespace Platform
