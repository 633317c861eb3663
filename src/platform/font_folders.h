// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

// Where the system keeps fonts and colour profiles. None of these paths need exist.
namespace Platform {

// The system's folder of fonts.
std::vector<std::string> GetFontFolders();

struct CFontRegistryListing {
  // In the registry's order.
  std::vector<std::string> files;
  // The files and folders whose times of change tell whether the list still holds.
  std::vector<std::string> sources;
};

// The font files that the system's registry of fonts, fontconfig, lists: those of the folders that it is configured
// with, the user's among them, in its order. Empty when it has no configuration.
CFontRegistryListing ListRegisteredFontFiles();
std::vector<std::string> GetRegisteredFontFiles();
// The settings of the environment by which the registry finds its configuration.
std::string DescribeFontRegistryEnvironment();

// Type 1 fonts with the glyphs, encodings and widths of the standard fonts Symbol and ZapfDingbats.
std::string GetSymbolFontFile();
std::string GetDingbatsFontFile();

std::string GetColorProfileFolder();

}  // namespace Platform
