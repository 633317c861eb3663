// SPDX-License-Identifier: Apache-2.0
#include "platform/font_folders.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/shared_library.h"

namespace Platform {
namespace {

// Fontconfig is asked only when the list of registered fonts that the font cache keeps is out of date, so it is loaded
// then, not with the library: with the libraries that it needs, loading it would cost every process.
class CFontconfig {
 public:
  static const CFontconfig* Get() {
    static const CFontconfig fontconfig;
    return fontconfig.m_loaded ? &fontconfig : nullptr;
  }

  decltype(&FcInitLoadConfigAndFonts) initLoadConfigAndFonts = nullptr;
  decltype(&FcConfigDestroy) configDestroy = nullptr;
  decltype(&FcConfigGetConfigFiles) configGetConfigFiles = nullptr;
  decltype(&FcConfigGetFontDirs) configGetFontDirs = nullptr;
  decltype(&FcConfigGetCacheDirs) configGetCacheDirs = nullptr;
  decltype(&FcPatternCreate) patternCreate = nullptr;
  decltype(&FcPatternDestroy) patternDestroy = nullptr;
  decltype(&FcPatternGetString) patternGetString = nullptr;
  decltype(&FcObjectSetBuild) objectSetBuild = nullptr;
  decltype(&FcObjectSetDestroy) objectSetDestroy = nullptr;
  decltype(&FcFontList) fontList = nullptr;
  decltype(&FcFontSetDestroy) fontSetDestroy = nullptr;
  decltype(&FcStrListNext) strListNext = nullptr;
  decltype(&FcStrListDone) strListDone = nullptr;

 private:
  CFontconfig() {
    // Loaded for good: fontconfig keeps state of its own until the process ends.
    void* const module = LoadSharedLibrary("libfontconfig.so.1").module;
    if (!module) return;
    const auto find = [module](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(FindExport(module, name));
      return function != nullptr;
    };
    m_loaded = find(initLoadConfigAndFonts, "FcInitLoadConfigAndFonts") && find(configDestroy, "FcConfigDestroy") &&
               find(configGetConfigFiles, "FcConfigGetConfigFiles") && find(configGetFontDirs, "FcConfigGetFontDirs") &&
               find(configGetCacheDirs, "FcConfigGetCacheDirs") && find(patternCreate, "FcPatternCreate") &&
               find(patternDestroy, "FcPatternDestroy") && find(patternGetString, "FcPatternGetString") &&
               find(objectSetBuild, "FcObjectSetBuild") && find(objectSetDestroy, "FcObjectSetDestroy") &&
               find(fontList, "FcFontList") && find(fontSetDestroy, "FcFontSetDestroy") &&
               find(strListNext, "FcStrListNext") && find(strListDone, "FcStrListDone");
  }

  bool m_loaded = false;
};

template <class Object, auto CFontconfig::*destroy>
struct CDeleter {
  void operator()(Object* object) const { (CFontconfig::Get()->*destroy)(object); }
};
using TConfig = std::unique_ptr<FcConfig, CDeleter<FcConfig, &CFontconfig::configDestroy>>;
using TPattern = std::unique_ptr<FcPattern, CDeleter<FcPattern, &CFontconfig::patternDestroy>>;
using TObjectSet = std::unique_ptr<FcObjectSet, CDeleter<FcObjectSet, &CFontconfig::objectSetDestroy>>;
using TFontSet = std::unique_ptr<FcFontSet, CDeleter<FcFontSet, &CFontconfig::fontSetDestroy>>;

// The paths of a list of fontconfig's, which owns it.
void AppendPaths(const CFontconfig& fontconfig, FcStrList* list, std::vector<std::string>& paths) {
  if (!list) return;
  while (const FcChar8* path = fontconfig.strListNext(list)) paths.emplace_back(reinterpret_cast<const char*>(path));
  fontconfig.strListDone(list);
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
  const CFontconfig* const fontconfig = CFontconfig::Get();
  if (!fontconfig) return {};
  // A configuration of our own, so that the host's current one stays as it is.
  const TConfig config(fontconfig->initLoadConfigAndFonts());
  const TPattern pattern(fontconfig->patternCreate());
  const TObjectSet objects(fontconfig->objectSetBuild(FC_FILE, nullptr));
  if (!config || !pattern || !objects) return {};
  const TFontSet fonts(fontconfig->fontList(config.get(), pattern.get(), objects.get()));
  CFontRegistryListing listing;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* file = nullptr;
    if (fontconfig->patternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
    // A collection is listed once for each of its faces.
    if (listing.files.empty() || listing.files.back() != reinterpret_cast<const char*>(file))
      listing.files.emplace_back(reinterpret_cast<const char*>(file));
  }
  // What FcConfigUptoDate compares: the files and folders of the configuration, and the folders of fonts. The folder
  // of each file of the configuration also changes when an optional file beside it appears.
  AppendPaths(*fontconfig, fontconfig->configGetConfigFiles(config.get()), listing.sources);
  std::vector<std::string> parents;
  for (const std::string& path : listing.sources) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) continue;
    if (std::string parent = path.substr(0, slash); std::ranges::find(parents, parent) == parents.end()) {
      parents.push_back(std::move(parent));
    }
  }
  listing.sources.insert(listing.sources.end(), parents.begin(), parents.end());
  AppendPaths(*fontconfig, fontconfig->configGetFontDirs(config.get()), listing.sources);
  // Fontconfig lists a font from its own cache, which `fc-cache` makes anew where a file has changed without changing
  // its folder, as one that could not be read and now may be.
  AppendPaths(*fontconfig, fontconfig->configGetCacheDirs(config.get()), listing.sources);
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
