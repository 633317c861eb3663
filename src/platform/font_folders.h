#pragma once

#include <string>
#include <vector>

// Where the system keeps fonts and colour profiles. None of these paths need exist.
namespace Platform {

// The system's folders, then the user's. Fonts in later folders take precedence.
std::vector<std::string> GetFontFolders();

// Type 1 fonts with the glyphs, encodings and widths of the standard fonts Symbol and ZapfDingbats.
std::string GetSymbolFontFile();
std::string GetDingbatsFontFile();

std::string GetColorProfileFolder();

}  // namespace Platform
