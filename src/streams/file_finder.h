// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "streams/file.h"

namespace ZEB {

// Enumerates a folder in the order of the names, without "." and "..". The outcome of each step is left as the
// thread's last error.
//
//   for (CFileFinder finder(folder); finder.HasEntry(); finder.Next()) Use(finder.GetFile());
class CFileFinder {
 public:
  enum class Folders { Include, Skip };

  // A non-empty `extension`, given without its dot, selects the names that end in it, whatever their case. The status
  // of the entries that `wantsStatus` names (by their name in the folder) is taken while the folder is read.
  explicit CFileFinder(const CFile& folder, Folders folders = Folders::Include, std::u16string_view extension = {},
                       const Platform::StatusFilter& wantsStatus = {});

  bool HasEntry() const { return m_index < m_entries.size(); }
  const CFile& GetFile() const { return m_entries[m_index].file; }
  bool IsDirectory() const { return m_entries[m_index].isDirectory; }
  // Whether the entry is known to be a folder itself, not a link to one.
  bool IsOwnDirectory() const { return m_entries[m_index].isOwnDirectory; }
  // Of an entry that is no folder and that `wantsStatus` named; nothing for the others.
  const std::optional<Platform::SFileStatus>& GetStatus() const { return m_entries[m_index].status; }
  bool Next();

 private:
  struct SEntry {
    CFile file;
    bool isDirectory;
    std::optional<Platform::SFileStatus> status;
    bool isOwnDirectory;
  };

  CFile m_folder;
  std::vector<SEntry> m_entries;
  size_t m_index = 0;
};

}  // namespace ZEB
