// SPDX-License-Identifier: Apache-2.0
#include "imaging/ocr/plugin_manager.h"

#include <iterator>

#include "base/ascii.h"
#include "base/format.h"
#include "base/library.h"
#include "base/trace.h"
#include "imaging/ocr/plugin.h"
#include "platform/file_system.h"

namespace TIFF {
namespace {

// Finds the OCR plug-ins of a folder and hands them out by name or index. FindPlugin and
// GetPluginCount trigger the scan, while GetPluginName and GetLoadedFiles read just what a scan
// has left. Plug-ins that were rejected but have a name stay in the name map so that FindPlugin
// can report why, but not in the valid list that indexes refer to.
constexpr std::string_view kComponent = "OCR Plugin Manager";
// Of a plug-in's name; the engines' interface holds names in buffers of 80 bytes.
constexpr size_t kMaxNameSize = 79;

}  // namespace

COCRPluginManager::COCRPluginManager() = default;
COCRPluginManager::~COCRPluginManager() = default;

void COCRPluginManager::DiscoverIfEmpty() {
  // The map itself tells whether a scan was done: a folder that yields nothing is scanned again on
  // the next call, and a new folder has no effect once the map is filled.
  if (!m_pluginsByName.empty()) return;
  const std::string& folder = m_folder.empty() ? ZEB::CLibrary::GetModuleDirectory() : m_folder;
  for (const Platform::SDirectoryListing::SEntry& entry : Platform::ListDirectory(folder).entries) {
    const std::string& name = entry.name;
    if (entry.isDirectory || !name.ends_with(".ocr")) continue;
    const auto plugin = ZEB::MakeObject<COCRPlugin>(folder + Platform::kPathSeparator + name);
    if (plugin->GetName().size() > kMaxNameSize) {
      ZEB::TraceError(kComponent, "The name of plugin '%s' is longer than %d bytes.", name,
                      static_cast<int>(kMaxNameSize));
      continue;
    }
    // Keys are lower case, as are the names looked up; a later file with the same name replaces
    // the earlier one here.
    m_pluginsByName[ZEB::ToLower(std::string_view(plugin->GetName()))] = plugin;
    if (plugin->IsValid()) m_validPlugins.push_back(plugin);
  }
}

COCRPlugin* COCRPluginManager::FindPlugin(std::string_view name) {
  DiscoverIfEmpty();
  const auto found = m_pluginsByName.find(ZEB::ToLower(name));
  if (found == m_pluginsByName.end()) {
    m_errorText = ZEB::FormatW(u"Plugin '%S' not found", name);
  } else if (found->second->IsValid()) {
    return found->second.Get();
  } else {
    const std::u16string_view reason = found->second->GetErrorMessage();
    m_errorText = ZEB::FormatW(u"Error loading plugin '%S': %s", name, reason.empty() ? u"Unknown error" : reason);
  }
  ZEB::TraceError(kComponent, "%S", m_errorText);
  return nullptr;
}

int COCRPluginManager::GetPluginCount() {
  DiscoverIfEmpty();
  return static_cast<int>(m_validPlugins.size());
}

const char* COCRPluginManager::GetPluginName(int index) const {
  // The text belongs to the plug-in, so the pointer lasts while the manager holds it.
  return index >= 0 && index < std::ssize(m_validPlugins) ? m_validPlugins[index]->GetName().c_str() : nullptr;
}

std::vector<std::string> COCRPluginManager::GetLoadedFiles() const {
  std::vector<std::string> files;
  for (const ZEB::CObjectPtr<COCRPlugin>& plugin : m_validPlugins) files.push_back(plugin->GetPath());
  return files;
}

}  // namespace TIFF
