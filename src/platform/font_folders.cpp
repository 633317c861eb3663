// SPDX-License-Identifier: Apache-2.0
#include "platform/font_folders.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

namespace Platform {
namespace {

struct CConfigDeleter {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct CPatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct CObjectSetDeleter {
  void operator()(FcObjectSet* objects) const { FcObjectSetDestroy(objects); }
};
struct CFontSetDeleter {
  void operator()(FcFontSet* fonts) const { FcFontSetDestroy(fonts); }
};

// The paths of a list of fontconfig's, which owns it.
void AppendPaths(FcStrList* list, std::vector<std::string>& paths) {
  if (!list) return;
  while (const FcChar8* path = FcStrListNext(list)) paths.emplace_back(reinterpret_cast<const char*>(path));
  FcStrListDone(list);
}

// A folder that the environment names, or else one below the home folder; empty without either.
std::string GetUserFolder(const char* variable, const char* belowHome) {
  if (const char* folder = std::getenv(variable); folder && *folder) return folder;
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) + belowHome : std::string();
}

// The places of the user's configuration and fonts that the default configuration reads when they are there. Their
// coming into being changes the list, and fontconfig names only those that it found.
void AppendUserPaths(std::vector<std::string>& paths) {
  if (const std::string config = GetUserFolder("XDG_CONFIG_HOME", "/.config"); !config.empty()) {
    paths.insert(paths.end(),
                 {config + "/fontconfig", config + "/fontconfig/fonts.conf", config + "/fontconfig/conf.d"});
  }
  if (const std::string data = GetUserFolder("XDG_DATA_HOME", "/.local/share"); !data.empty()) {
    paths.push_back(data + "/fonts");
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    paths.insert(paths.end(), {std::string(home) + "/.fonts", std::string(home) + "/.fonts.conf",
                               std::string(home) + "/.fonts.conf.d"});
  }
}

}  // namespace

std::vector<std::string> GetFontFolders() { return {"/usr/share/fonts"}; }

CFontRegistryListing ListRegisteredFontFiles() {
  // A configuration of our own, so that the host's current one stays as it is.
  const std::unique_ptr<FcConfig, CConfigDeleter> config(FcInitLoadConfigAndFonts());
  const std::unique_ptr<FcPattern, CPatternDeleter> pattern(FcPatternCreate());
  const std::unique_ptr<FcObjectSet, CObjectSetDeleter> objects(FcObjectSetBuild(FC_FILE, nullptr));
  if (!config || !pattern || !objects) return {};
  const std::unique_ptr<FcFontSet, CFontSetDeleter> fonts(FcFontList(config.get(), pattern.get(), objects.get()));
  CFontRegistryListing listing;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
    // A collection is listed once for each of its faces.
    if (listing.files.empty() || listing.files.back() != reinterpret_cast<const char*>(file))
      listing.files.emplace_back(reinterpret_cast<const char*>(file));
  }
  // What FcConfigUptoDate compares: the files and folders of the configuration, and the folders of fonts. The folder
  // of each file of the configuration also changes when an optional file beside it appears.
  AppendPaths(FcConfigGetConfigFiles(config.get()), listing.sources);
  std::vector<std::string> parents;
  for (const std::string& path : listing.sources) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) continue;
    if (std::string parent = path.substr(0, slash); std::ranges::find(parents, parent) == parents.end()) {
      parents.push_back(std::move(parent));
    }
  }
  listing.sources.insert(listing.sources.end(), parents.begin(), parents.end());
  AppendPaths(FcConfigGetFontDirs(config.get()), listing.sources);
  AppendUserPaths(listing.sources);
  return listing;
}

std::vector<std::string> GetRegisteredFontFiles() { return ListRegisteredFontFiles().files; }

std::string DescribeFontRegistryEnvironment() {
  // The variables by which fontconfig finds its configuration and the user's folders.
  constexpr const char* kVariables[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
                                        "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
  std::string description;
  for (const char* name : kVariables) {
    const char* value = std::getenv(name);
    description.append(name) += value ? "=" + std::string(value) + '\n' : "\n";
  }
  return description;
}

// The OpenType twins of these two lack the built-in encoding that a PDF font without Encoding relies on.
std::string GetSymbolFontFile() { return "/usr/share/fonts/X11/Type1/StandardSymbolsPS.pfb"; }

std::string GetDingbatsFontFile() { return "/usr/share/fonts/X11/Type1/D050000L.pfb"; }

std::string GetColorProfileFolder() { return "/usr/share/color/icc"; }

}  // namespace Platform
