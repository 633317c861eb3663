// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace Platform {

enum class TAppendResult { Written, CannotOpen, CannotWrite };

// Appends a record to a file that other processes append to as well; records never interleave. Whoever creates the file
// writes the header first.
TAppendResult AppendToSharedLog(const std::string& path, std::string_view header, std::string_view record);

}  // namespace Platform
