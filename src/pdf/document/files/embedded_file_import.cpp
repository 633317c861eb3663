// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/files/embedded_file.h"
#include "streams/file.h"
#include "streams/input_opener.h"

namespace PDF {
namespace {

// The empty date if the path names no local file.
ZEB::CDate GetLastWriteDate(std::u16string_view path) {
  const ZEB::CFile file(path);
  ZEB::CDate date;
  // If no entry is found, as for a URL, the time stays 0, which the next line takes as unknown.
  const uint64_t time = file.FindEntry() ? file.GetLastWriteTime() : 0;
  if (time == 0 || !date.SetLocalFromFileTime(static_cast<ZEB::TFileTime>(time), ZEB::kDateFieldsToSecond)) return {};
  return date;
}

}  // namespace

ZEB::CObjectPtr<CEmbeddedFile> CEmbeddedFile::CreateFromFile(std::u16string_view pathOrUrl, ZEB::IErrorContext* context,
                                                             const CEmbeddedFileAttributes& attributes) {
  const ZEB::CStreamPtr data = pathOrUrl.empty() ? nullptr : ZEB::OpenInputStream(pathOrUrl, context);
  if (!ZEB::IsUsable(data)) return nullptr;
  // The attributes are copied because the caller's are constant. A date that the caller gave wins
  // over that of the file. If neither is known, CreateFromStream keeps the current time that the
  // new object starts with.
  CEmbeddedFileAttributes completed = attributes;
  if (!completed.modDate.IsSet()) completed.modDate = GetLastWriteDate(pathOrUrl);
  return CreateFromStream(data, completed);
}

}  // namespace PDF
