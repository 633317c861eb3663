// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/object.h"

namespace TIFF {

class COCRPlugin;

// The plug-ins of one folder, which are loaded at the first lookup or count.
class COCRPluginManager {
 public:
  COCRPluginManager();
  ~COCRPluginManager();

  // In place of the library's own folder.
  void SetFolder(std::string folder) { m_folder = std::move(folder); }

  // Case does not matter. Null, with an error text, unless there is a valid plug-in of that name.
  COCRPlugin* FindPlugin(std::string_view name);
  const std::u16string& GetErrorText() const { return m_errorText; }

  // Of the valid plug-ins. There are no names before the first lookup or count.
  int GetPluginCount();
  const char* GetPluginName(int index) const;
  // The files of the plug-ins that are loaded, which the process runs from; none before the first lookup or count.
  std::vector<std::string> GetLoadedFiles() const;

 private:
  void DiscoverIfEmpty();

  std::string m_folder;
  std::map<std::string, ZEB::CObjectPtr<COCRPlugin>> m_pluginsByName;
  std::vector<ZEB::CObjectPtr<COCRPlugin>> m_validPlugins;
  std::u16string m_errorText;
};

}  // namespace TIFF
