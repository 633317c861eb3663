// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fonts/installed/installed_font.h"
#include "fonts/installed/standard_fonts.h"
#include "platform/font_folders.h"

namespace ZEB {
class CFile;
class CIniFile;
}  // namespace ZEB

namespace PDF {

class CFont;
struct CFontFileEntry;

// Where a collection finds its faces. Paths are UTF-8.
struct CFontSources {
  // A font file that is also to be known under the name of a standard font.
  struct CBuiltInFont {
    std::u16string name;
    std::string path;
  };

  // The folder and the registry of fonts of the system, and the user's cache.
  static CFontSources ForSystem();

  std::vector<CBuiltInFont> builtInFonts;
  // The system's folder comes first, then the files that the registry lists, then the other folders.
  std::vector<std::string> folders;
  // Lists the font files of the system's registry of fonts. Null for none. With a cache, the list is asked for again
  // only when one of its sources changed.
  Platform::CFontRegistryListing (*listRegistry)() = nullptr;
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
// Whether a face can show what the font that it is to replace shows.
using FaceCheck = std::function<bool(const CInstalledFont&)>;

// The faces that can stand in for fonts that a document does not embed, or carry new text. The collection fills itself
// on the first lookup. All public operations are safe on any thread, and faces live as long as the collection.
class CInstalledFontCollection {
 public:
  explicit CInstalledFontCollection(CFontSources sources);

  void AddFontDirectory(std::u16string_view folder);

  // Whether the file at `place`, a whole path without links, is one that the collection takes faces from: a font file
  // of a folder that it searches, one of its own fonts, or one that it has found elsewhere. The collection is not
  // filled for the question.
  bool IsFontSource(const std::filesystem::path& place);
  // Whether a file of that name, given without its folder, may hold faces: only such a file can be a font source, so
  // that asking this first spares making a collection for any other file.
  static bool HasFontFileName(std::string_view name);

  // Case does not matter, but blanks do: faces are registered without them.
  const CInstalledFont* FindExactFont(std::u16string_view name);
  // The same for new text, where a name such as "Arial" may be served by a face of the same metrics.
  const CInstalledFont* FindFont(std::u16string_view name);

  // The face that replaces a PDF font. A multiple-master instance is made only when there is a list to own it;
  // `usedCodes` (one flag per code) then limits the glyphs that it needs. Of the faces that are only alike in their
  // characteristics, `canServe` passes over those that cannot show the font's text while a farther one can.
  CNearestFont GetNearestFont(CFont& font, GeneratedFonts* generated = nullptr, std::span<const uint8_t> usedCodes = {},
                              const FaceCheck& canServe = {});
  // A face for text in these code pages.
  const CInstalledFont* GetFallbackFontName(CCodePages codePages);
  // A face for one of the 14 standard fonts.
  const CInstalledFont* FindFallbackFont(TStandardFont standardFont);
  // The nearest face that `canServe` accepts, in the order of distance; the nearest of all when it accepts none.
  const CInstalledFont* FindNearestByCharacteristics(const CFontCharacteristics& target,
                                                     const FaceCheck& canServe = {});

  static double GetDistance(const CFontCharacteristics& face, const CFontCharacteristics& target);

 private:
  static double GetSecondsSince(int64_t tickCount);

  void Populate();
  // Populates, and keeps writers out.
  std::shared_lock<std::shared_mutex> LockForLookup();
  const CInstalledFont* LookupName(std::u16string_view name) const;
  // Whether `later` holds the name of `earlier`, having been added under it afterwards.
  bool TookOverName(const CInstalledFont& later, const CInstalledFont& earlier) const;

  void AddBuiltInFont(const CFontSources::CBuiltInFont& font);
  void AddDefaultDirectories();
  void AddDirectory(const std::string& folder);
  void AddRegistry();
  std::vector<std::string> ListRegistry();
  void LoadFolder(std::span<const CFontFileEntry> files, const std::string& folder);
  // Adds all faces of the cache, or none.
  bool ReadCache(std::span<const CFontFileEntry> files, const ZEB::CFile& cacheFile);
  // Adds the faces of the files, whether or not the cache can be written.
  void WriteCache(std::span<const CFontFileEntry> files, const ZEB::CFile& cacheFile, const std::string& folder);
  void ReadFontFiles(std::span<const CFontFileEntry> files, const std::string& folder);
  void ReadFontFile(const ZEB::CFile& file);
  void ReadFontStream(CInstalledFont::Stream& stream);
  void AddFont(CInstalledFont face);
  void AddFontName(std::u16string_view name, const CInstalledFont& font);
  void ApplyReplacements();

  CNearestFont FindByName(CFont& font);
  const CInstalledFont* FindByOrdering(CFont& font);

  const CFontSources m_sources;
  std::shared_mutex m_guard;
  std::atomic<bool> m_populated = false;
  std::deque<CInstalledFont> m_fonts;
  std::unordered_map<std::u16string, const CInstalledFont*> m_fontsByName;
  std::vector<std::string> m_loadedFolders;
  std::vector<std::string> m_pendingFolders;
};

}  // namespace PDF
