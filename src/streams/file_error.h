// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/error.h"
#include "base/text_error.h"
#include "streams/file_stream.h"

namespace ZEB {

// An error of the operating system with the property "File": the path, or without one the name of the standard
// stream that the open mode stands for. Its message names the file before the system's reason.
class CFileError final : public CWin32Error {
 public:
  CFileError(uint32_t code, const CFile& file, std::optional<OpenMode> mode = std::nullopt);

  std::u16string GetMessage() const override;
  std::unique_ptr<CContextError> Clone() const override { return std::make_unique<CFileError>(*this); }
  [[noreturn]] void Throw() const override { throw *this; }
};

// Why a file could not be created or written, under the code that callers know for it: a full disk or an exhausted
// quota under the system's code, which says so; anything else as PDF_E_FILECREATE, whose message goes on with the path
// and the system's reason.
std::unique_ptr<CContextError> MakeCreateError(uint32_t systemCode, const CFile& file);
// Throws why a write to a file stream failed, a full disk say, or else the code.
[[noreturn]] void ThrowWriteFailure(const CStreamPtr& stream, uint32_t code);
// Why a file could not be opened for reading: PDF_E_FILEOPEN, with the path and the system's reason.
std::unique_ptr<CContextError> MakeOpenError(uint32_t systemCode, const CFile& file);

}  // namespace ZEB
