#include "platform/font_folders.h"

#include "platform/process.h"

namespace Platform {

std::vector<std::string> GetFontFolders() {
  std::vector<std::string> folders{"/usr/share/fonts", "/usr/local/share/fonts"};
  if (const auto data = GetEnvironmentVariable("XDG_DATA_HOME"); data && data->starts_with('/')) {
    folders.push_back(*data + "/fonts");
  } else if (const auto home = GetEnvironmentVariable("HOME"); home && home->starts_with('/')) {
    folders.push_back(*home + "/.local/share/fonts");
  }
  return folders;
}

// The OpenType twins of these two lack the built-in encoding that a PDF font without Encoding relies on.
std::string GetSymbolFontFile() { return "/usr/share/fonts/X11/Type1/StandardSymbolsPS.pfb"; }

std::string GetDingbatsFontFile() { return "/usr/share/fonts/X11/Type1/D050000L.pfb"; }

std::string GetColorProfileFolder() { return "/usr/share/color/icc"; }

}  // namespace Platform
