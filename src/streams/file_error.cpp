// SPDX-License-Identifier: Apache-2.0
#include "streams/file_error.h"

namespace ZEB {

CFileError::CFileError(uint32_t code, const CFile& file, std::optional<OpenMode> mode) : CWin32Error(code) {
  if (file.HasPath()) {
    AddProperty("File", file.GetPath());
  } else if (mode == OpenMode::Read) {
    AddProperty("File", "stdin");
  } else if (mode == OpenMode::CreateReadWrite) {
    AddProperty("File", "stdout");
  } else if (mode == OpenMode::CreateWrite) {
    AddProperty("File", "stderr");
  }
}

}  // namespace ZEB
