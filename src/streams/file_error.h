// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>

#include "base/error.h"
#include "streams/file_stream.h"

namespace ZEB {

// An error of the operating system with the property "File": the path, or without one the name of the standard
// stream that the open mode stands for.
class CFileError final : public CWin32Error {
 public:
  CFileError(uint32_t code, const CFile& file, std::optional<OpenMode> mode = std::nullopt);
};

}  // namespace ZEB
