// SPDX-License-Identifier: Apache-2.0
#include "streams/file_finder.h"

#include <utility>

#include "base/tls_error.h"
#include "base/trace.h"
#include "platform/file_system.h"
#include "platform/system_error.h"
#include "streams/file_error.h"

namespace ZEB {
namespace {

// Reads the whole folder in the constructor, keeps the entries that pass the filters, and then
// only moves an index over them. Later changes in the folder therefore don't show. The getters
// index without a check, so HasEntry has to be true before they are called.
constexpr std::string_view kComponent = "File";

}  // namespace

CFileFinder::CFileFinder(const CFile& folder, Folders folders, std::u16string_view extension,
                         const Platform::StatusFilter& wantsStatus)
    : m_folder(folder) {
  Platform::SDirectoryListing listing = Platform::ListDirectory(folder.GetPathText(), wantsStatus);
  for (auto& [name, isDirectory, status, isOwnDirectory] : listing.entries) {
    if (isDirectory && folders == Folders::Skip) continue;
    CFile file = folder;
    file.Join(name);
    if (extension.empty() || file.HasExtension(extension, CFile::Case::Ignore)) {
      m_entries.push_back({std::move(file), isDirectory, status, isOwnDirectory});
    }
  }

  // A listing that broke off keeps what it had read, so HasEntry can be true while the last error
  // is set.
  if (listing.error == 0 && HasEntry()) {
    CTLSError::SetCode(0);
    return;
  }
  CFile pattern(folder, u"*");
  if (!extension.empty()) pattern.AddExtension(extension);
  if (listing.error != 0) {
    const std::string_view operation = listing.entries.empty() ? "FindFirstFile" : "FindNextFile";
    TraceError(kComponent, "%s failed with error %d (%S)", operation, listing.error, pattern.GetPath());
  }
  CTLSError::Set(CFileError(listing.error != 0 ? listing.error : Platform::kErrorFileNotFound, pattern));
}

bool CFileFinder::Next() {
  // The index stops at the number of entries, so further calls at the end change nothing.
  if (HasEntry()) ++m_index;
  if (!HasEntry()) {
    TraceDebug(kComponent, "FindNextFile failed with error %d (%S)", Platform::kErrorNoMoreFiles, m_folder.GetPath());
  }
  CTLSError::SetCode(0);
  return HasEntry();
}

}  // namespace ZEB
