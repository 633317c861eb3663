#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fonts/installed/installed_font.h"

namespace ZEB {
class CIniFile;
}

namespace PDF {

class CFont;

// Where a collection finds its faces. Paths are UTF-8.
struct CFontSources {
  // A font file that is also to be known under the name of a standard font.
  struct CBuiltInFont {
    std::u16string name;
    std::string path;
  };

  // What the library uses: the system's folders, the user's, and "Fonts" beside the library.
  static CFontSources Default();

  std::vector<CBuiltInFont> builtInFonts;
  std::vector<std::string> folders;
  // Nothing is cached when this is empty.
  std::string cacheFolder;
  // The contents of fonts.ini, or null. It has to outlive the collection.
  const ZEB::CIniFile* mapping = nullptr;
};

// How the face that GetNearestFont found differs from the font asked for; 0 for the font itself.
namespace Substitution {
inline constexpr uint32_t kOtherFont = 0x1;
inline constexpr uint32_t kMultipleMaster = 0x2;
inline constexpr uint32_t kSimulateBold = 0x4;
inline constexpr uint32_t kSimulateItalic = 0x8;
}  // namespace Substitution

struct CNearestFont {
  const CInstalledFont* font = nullptr;
  uint32_t flags = 0;
};

using GeneratedFonts = std::vector<std::unique_ptr<CInstalledFont>>;

// The faces that can stand in for fonts that a document does not embed, or carry new text. The collection fills itself
// on the first lookup. All public operations are safe on any thread, and faces live as long as the collection.
class CInstalledFontCollection {
 public:
  explicit CInstalledFontCollection(CFontSources sources);
  ~CInstalledFontCollection();

  void AddFontDirectory(std::u16string_view folder);
  // Adds the faces of one font file; gives their number, or -1 when the stream cannot be read.
  int AddFontStream(CInstalledFont::Stream& stream);

  // Case does not matter, but blanks do: faces are registered without them.
  const CInstalledFont* FindFont(std::u16string_view name);

  // The face that replaces a PDF font. A multiple-master instance is made only when there is a list to own it;
  // `usedCodes` (one flag per code) then limits the glyphs that it needs.
  CNearestFont GetNearestFont(CFont& font, GeneratedFonts* generated = nullptr,
                              std::span<const uint8_t> usedCodes = {});
  // A face for text in these code pages.
  const CInstalledFont* GetFallbackFontName(CCodePages codePages);
  // A face for one of the 14 standard fonts.
  const CInstalledFont* FindFallbackFont(int standardFontIndex);
  const CInstalledFont* FindNearestByCharacteristics(const CFontCharacteristics& target);

  static double GetDistance(const CFontCharacteristics& face, const CFontCharacteristics& target);

 private:
  void Populate();
  // Populates, and keeps writers out.
  std::shared_lock<std::shared_mutex> LockForLookup();
  const CInstalledFont* LookupName(std::u16string_view name) const;

  void AddBuiltInFont(const CFontSources::CBuiltInFont& font);
  void AddDefaultDirectories();
  int AddDirectory(const std::string& folder);
  int LoadFolder(std::span<const std::string> files, const std::string& folder);
  int ReadCache(std::span<const std::string> files, const std::string& cachePath);
  int WriteCache(std::span<const std::string> files, const std::string& cachePath, const std::string& folder);
  int ReadFontFile(const std::string& path);
  int ReadFontStream(CInstalledFont::Stream& stream);
  void AddFont(std::unique_ptr<CInstalledFont> font);
  void AddFontName(std::u16string_view name, const CInstalledFont& font);
  void ApplyReplacements();

  CNearestFont FindByName(CFont& font);
  const CInstalledFont* FindByOrdering(CFont& font);

  const CFontSources m_sources;
  std::shared_mutex m_guard;
  std::atomic<bool> m_populated = false;
  std::vector<std::unique_ptr<CInstalledFont>> m_fonts;
  std::unordered_map<std::u16string, const CInstalledFont*> m_fontsByName;
  std::vector<std::string> m_loadedFolders;
  std::vector<std::string> m_pendingFolders;
};

}  // namespace PDF
