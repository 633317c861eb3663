// SPDX-License-Identifier: Apache-2.0
#include "platform/font_folders.h"

#include <fontconfig/fontconfig.h>

#include <memory>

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

}  // namespace

std::vector<std::string> GetFontFolders() { return {"/usr/share/fonts"}; }

std::vector<std::string> GetRegisteredFontFiles() {
  // A configuration of our own, so that the host's current one stays as it is.
  const std::unique_ptr<FcConfig, CConfigDeleter> config(FcInitLoadConfigAndFonts());
  const std::unique_ptr<FcPattern, CPatternDeleter> pattern(FcPatternCreate());
  const std::unique_ptr<FcObjectSet, CObjectSetDeleter> objects(FcObjectSetBuild(FC_FILE, nullptr));
  if (!config || !pattern || !objects) return {};
  const std::unique_ptr<FcFontSet, CFontSetDeleter> fonts(FcFontList(config.get(), pattern.get(), objects.get()));
  std::vector<std::string> files;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
    // A collection is listed once for each of its faces.
    if (files.empty() || files.back() != reinterpret_cast<const char*>(file))
      files.emplace_back(reinterpret_cast<const char*>(file));
  }
  return files;
}

// The OpenType twins of these two lack the built-in encoding that a PDF font without Encoding relies on.
std::string GetSymbolFontFile() { return "/usr/share/fonts/X11/Type1/StandardSymbolsPS.pfb"; }

std::string GetDingbatsFontFile() { return "/usr/share/fonts/X11/Type1/D050000L.pfb"; }

std::string GetColorProfileFolder() { return "/usr/share/color/icc"; }

}  // namespace Platform
