// SPDX-License-Identifier: Apache-2.0
#include "streams/file_error.h"

#include "base/error_codes.h"
#include "base/unicode.h"
#include "platform/system_error.h"

namespace ZEB {

// Turns system error codes into errors that name the file concerned. The constructor stores that
// name as a property, GetMessage puts it before the reason, and MakeCreateError and MakeOpenError
// build their texts from that message. With neither a path nor one of the three modes listed, no
// property is added and the message is the reason alone.
CFileError::CFileError(uint32_t code, const CFile& file, std::optional<OpenMode> mode) : CWin32Error(code) {
  if (file.HasPath()) {
    AddProperty("File", PathToDisplay(file.GetPath()));
  } else if (mode == OpenMode::Read) {
    AddProperty("File", "stdin");
  } else if (mode == OpenMode::CreateReadWrite) {
    AddProperty("File", "stdout");
  } else if (mode == OpenMode::CreateWrite) {
    AddProperty("File", "stderr");
  }
}

std::u16string CFileError::GetMessage() const {
  const std::u16string reason = CWin32Error::GetMessage();
  const CErrorProperty* file = FindProperty("File");
  if (!file) return reason;
  file->MarkUsed();
  return file->GetText() + u": " + reason;
}

std::unique_ptr<CContextError> MakeCreateError(uint32_t systemCode, const CFile& file) {
  const CFileError error(systemCode, file);
  // Cloned as it is, so the caller still sees the system's code and the "File" property.
  if (systemCode == Platform::kErrorDiskFull || systemCode == Platform::kErrorQuotaExceeded) return error.Clone();
  return std::make_unique<CTextError>(PDF_E_FILECREATE, ExtendMessage(PDF_E_FILECREATE, error.GetMessage()));
}

void ThrowWriteFailure(const CStreamPtr& stream, uint32_t code) {
  const auto* file = dynamic_cast<const CFileStream*>(stream.Get());
  // The cast gives null for other kinds of stream, which therefore end with the caller's code.
  if (file && file->HasWriteFailed()) MakeCreateError(file->GetWriteError(), file->GetFile())->Throw();
  throw CError(code);
}

std::unique_ptr<CContextError> MakeOpenError(uint32_t systemCode, const CFile& file) {
  return std::make_unique<CTextError>(PDF_E_FILEOPEN,
                                      ExtendMessage(PDF_E_FILEOPEN, CFileError(systemCode, file).GetMessage()));
}

}  // namespace ZEB
