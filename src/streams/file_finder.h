// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "streams/file.h"

namespace ZEB {

// Enumerates a folder in the order of the names, without "." and "..". The outcome of each step is left as the
// thread's last error.
//
//   for (CFileFinder finder(folder); finder.HasEntry(); finder.Next()) Use(finder.GetFile());
class CFileFinder {
 public:
  enum class Folders { Include, Skip };

  // A non-empty `extension`, given without its dot, selects the names that end in it, whatever their case.
  explicit CFileFinder(const CFile& folder, Folders folders = Folders::Include, std::u16string_view extension = {});

  bool HasEntry() const { return m_index < m_entries.size(); }
  const CFile& GetFile() const { return m_entries[m_index].file; }
  bool IsDirectory() const { return m_entries[m_index].isDirectory; }
  bool Next();

 private:
  struct SEntry {
    CFile file;
    bool isDirectory;
  };

  CFile m_folder;
  std::vector<SEntry> m_entries;
  size_t m_index = 0;
};

}  // namespace ZEB
