// SPDX-License-Identifier: Apache-2.0
#include "fonts/installed/installed_font_collection.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <span>
#include <utility>

#include "base/ascii.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "base/walk_guards.h"
#include "fonts/formats/truetype/truetype_collection.h"
#include "fonts/installed/font_file_entry.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/font_folders.h"
#include "streams/file_finder.h"
#include "streams/file_stream.h"
#include "streams/ini_file.h"

namespace PDF {
namespace {

constexpr std::string_view kFontExtensions[] = {"ttf", "ttc", "otf", "otc", "pfb", "pfa"};
constexpr size_t kMaxReplacementLength = 79;
// The name under which the files of the registry are loaded and cached.
constexpr const char* kRegistrySource = "fontconfig:";

// Only a file holds a font: a named pipe of that name would hold up the scan until something wrote to it, and a device
// gives no font either.
bool MayHoldFont(const Platform::SFileStatus& status) { return status.error == 0 && status.isRegularFile; }

// The status of a file that may hold a font, by its path.
std::optional<Platform::SFileStatus> LookAtFontFile(const std::string& path) {
  if (!CInstalledFontCollection::HasFontFileName(
          std::string_view(path).substr(path.rfind(Platform::kPathSeparator) + 1)))
    return std::nullopt;
  Platform::SFileStatus status = Platform::GetFileStatus(path);
  if (!MayHoldFont(status)) return std::nullopt;
  return status;
}

void AddIfFontFile(const ZEB::CFile& file, std::vector<CFontFileEntry>& files) {
  if (std::optional<Platform::SFileStatus> status = LookAtFontFile(file.GetPathText()))
    files.push_back({file, *status});
}

// The path without links of a folder itself within the folder at `place`.
std::string PlaceWithin(const std::string& place, const ZEB::CFile& folder) {
  const std::string& path = folder.GetPathText();
  const std::string_view name = std::string_view(path).substr(path.rfind(Platform::kPathSeparator) + 1);
  return place.ends_with(Platform::kPathSeparator) ? place + std::string(name)
                                                   : place + Platform::kPathSeparator + std::string(name);
}

// `place` is the folder's path without links, where the listing of its parent told it.
void EnumerateFontFiles(const ZEB::CFile& folder, std::string place, ZEB::CVisitedSet<std::string>& visited,
                        std::vector<CFontFileEntry>& files) {
  // Links may lead to the same folder again.
  if (place.empty()) {
    std::error_code error;
    place = std::filesystem::canonical(folder.GetPathText(), error).string();
    if (error) return;
  }
  if (!visited.Visit(place)) return;
  // The status of each font file is taken through the folder as it is read.
  for (ZEB::CFileFinder finder(folder, ZEB::CFileFinder::Folders::Include, {},
                               CInstalledFontCollection::HasFontFileName);
       finder.HasEntry(); finder.Next()) {
    if (finder.IsDirectory()) {
      EnumerateFontFiles(finder.GetFile(), finder.IsOwnDirectory() ? PlaceWithin(place, finder.GetFile()) : "", visited,
                         files);
    } else if (const std::optional<Platform::SFileStatus>& status = finder.GetStatus();
               status && MayHoldFont(*status)) {
      files.push_back({finder.GetFile(), *status});
    }
  }
}

std::u16string QuoteNames(std::span<const std::u16string> names) {
  std::u16string text;
  for (const std::u16string& name : names) text += (text.empty() ? u" (\"" : u"\", \"") + name;
  return text.empty() ? text : text + u"\")";
}

}  // namespace

CFontSources CFontSources::ForSystem() {
  CFontSources sources;
  sources.builtInFonts = {{u"ZapfDingbats", Platform::GetDingbatsFontFile()},
                          {u"Symbol", Platform::GetSymbolFontFile()}};
  sources.folders = Platform::GetFontFolders();
  sources.listRegistry = Platform::ListRegisteredFontFiles;
  // Without a folder of the user's own there is no cache: in a shared one, others could choose the font paths.
  if (const ZEB::CFile own = ZEB::CFile::GetLocalAppDataFolder(); own.HasPath()) {
    sources.cacheFolder = own.GetPathText() + "/Norvane/Caches/Installed Fonts";
  }
  return sources;
}

CInstalledFontCollection::CInstalledFontCollection(CFontSources sources) : m_sources(std::move(sources)) {}

double CInstalledFontCollection::GetSecondsSince(int64_t tickCount) {
  return static_cast<double>(Platform::GetTickCountInMilliseconds() - tickCount) / 1000;
}

void CInstalledFontCollection::AddFontDirectory(std::u16string_view folder) {
  // A relative folder is the one below the working directory of the call, also where it is loaded only later, after
  // the caller has changed that directory. An absolute one is kept as given, as it names its source and its cache.
  std::string path = ZEB::WideToPath(folder);
  if (!path.empty() && !path.starts_with(Platform::kPathSeparator)) {
    if (const ZEB::CFile file(path); file.HasPath()) path = file.GetPathText();
  }
  const std::unique_lock lock(m_guard);
  if (m_populated) {
    AddDirectory(path);
  } else {
    m_pendingFolders.push_back(std::move(path));
  }
}

// The extension is what follows the last dot of a name that does not begin with it.
bool CInstalledFontCollection::HasFontFileName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view own = name.substr(dot + 1);
  return std::ranges::any_of(kFontExtensions,
                             [&own](std::string_view extension) { return ZEB::EqualsIgnoreCase(own, extension); });
}

bool CInstalledFontCollection::IsFontSource(const std::filesystem::path& place) {
  if (!LookAtFontFile(ZEB::CFile(place.native()).GetPathText())) return false;
  const auto isWithin = [&place](const std::string& folder) {
    std::error_code unreadable;
    const std::filesystem::path whole = std::filesystem::canonical(folder, unreadable);
    return !unreadable && std::ranges::mismatch(whole, place).in1 == whole.end();
  };
  // Only a path of the same file name can lead there.
  const std::u16string name = u"/" + ZEB::PathToWide(place.filename().native());
  const auto isPlace = [&](std::u16string_view path) {
    std::error_code absent;
    return (u"/" + std::u16string(path)).ends_with(name) &&
           std::filesystem::equivalent(ZEB::WideToPath(path), place, absent);
  };
  const std::shared_lock lock(m_guard);
  return std::ranges::any_of(m_sources.folders, isWithin) || std::ranges::any_of(m_pendingFolders, isWithin) ||
         std::ranges::any_of(m_loadedFolders, isWithin) ||
         std::ranges::any_of(
             m_sources.builtInFonts,
             [&](const CFontSources::CBuiltInFont& font) { return isPlace(ZEB::PathToWide(font.path)); }) ||
         std::ranges::any_of(m_fonts, [&](const CInstalledFont& font) { return isPlace(font.GetFilePath()); });
}

const CInstalledFont* CInstalledFontCollection::FindExactFont(std::u16string_view name) {
  if (name.empty()) return nullptr;
  const auto lock = LockForLookup();
  return LookupName(name);
}

std::shared_lock<std::shared_mutex> CInstalledFontCollection::LockForLookup() {
  Populate();
  return std::shared_lock(m_guard);
}

const CInstalledFont* CInstalledFontCollection::LookupName(std::u16string_view name) const {
  const auto entry = m_fontsByName.find(ZEB::ToLower(name));
  return entry == m_fontsByName.end() ? nullptr : entry->second;
}

void CInstalledFontCollection::Populate() {
  if (m_populated) return;
  const std::unique_lock lock(m_guard);
  if (m_populated) return;
  for (const CFontSources::CBuiltInFont& font : m_sources.builtInFonts) AddBuiltInFont(font);
  AddDefaultDirectories();
  for (const std::string& folder : std::exchange(m_pendingFolders, {})) AddDirectory(folder);
  m_populated = true;
}

void CInstalledFontCollection::AddBuiltInFont(const CFontSources::CBuiltInFont& font) {
  const CFontFileEntry file{ZEB::CFile(font.path), Platform::GetFileStatus(font.path)};
  const size_t countBefore = m_fonts.size();
  // Reading a Type 1 program for its name means decrypting and checking every glyph, so the file is cached like a
  // folder of one file.
  if (file.status.error == 0) LoadFolder(std::span(&file, 1), font.path);
  if (m_fonts.size() > countBefore) AddFontName(font.name, m_fonts.back());
}

void CInstalledFontCollection::AddDefaultDirectories() {
  const int64_t start = Platform::GetTickCountInMilliseconds();
  const std::span<const std::string> folders = m_sources.folders;
  if (!folders.empty()) AddDirectory(folders.front());
  AddRegistry();
  for (const std::string& folder : folders.subspan(std::min<size_t>(1, folders.size()))) AddDirectory(folder);
  ZEB::TraceDebug(kFontCollectionTrace, "AddDefaultDirectories: %f sec\n", GetSecondsSince(start));
}

void CInstalledFontCollection::AddDirectory(const std::string& folder) {
  if (std::ranges::find(m_loadedFolders, folder) != m_loadedFolders.end()) {
    return ZEB::TraceDebug(kFontCollectionTrace, "Font directory is already loaded, skipping %S", folder);
  }
  m_loadedFolders.push_back(folder);
  ZEB::CVisitedSet<std::string> visited;
  std::vector<CFontFileEntry> files;
  EnumerateFontFiles(ZEB::CFile(folder), {}, visited, files);
  LoadFolder(files, folder);
}

// The registry plays the role of one folder, whose files are those that it lists. A file that a folder loaded already
// is left out, so that its faces are not added twice.
void CInstalledFontCollection::AddRegistry() {
  if (!m_sources.listRegistry) return;
  if (std::ranges::find(m_loadedFolders, kRegistrySource) != m_loadedFolders.end()) {
    return ZEB::TraceDebug(kFontCollectionTrace, "Font registry key is already loaded, skipping %S", kRegistrySource);
  }
  m_loadedFolders.emplace_back(kRegistrySource);
  const auto isLoaded = [this](const std::string& path) {
    return std::ranges::any_of(m_loadedFolders, [&path](const std::string& folder) {
      return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
    });
  };
  std::vector<CFontFileEntry> files;
  for (const std::string& path : ListRegistry()) {
    if (!isLoaded(path)) AddIfFontFile(ZEB::CFile(path), files);
  }
  LoadFolder(files, kRegistrySource);
}

void CInstalledFontCollection::ReadFontFiles(std::span<const CFontFileEntry> files, const std::string& folder) {
  ZEB::TraceDebug(kFontCollectionTrace, "Adding fonts from %S ...", folder);
  const size_t countBefore = m_fonts.size();
  for (const CFontFileEntry& entry : files) ReadFontFile(entry.file);
  ZEB::TraceDebug(kFontCollectionTrace, "Successfully added %d font(s) from %S", m_fonts.size() - countBefore, folder);
}

void CInstalledFontCollection::ReadFontFile(const ZEB::CFile& file) {
  const auto stream = ZEB::MakeObject<ZEB::CFileStream>(file, ZEB::OpenMode::Read);
  if (stream->IsValid()) {
    ReadFontStream(*stream);
  } else {
    ZEB::TraceError(kFontCollectionTrace, "Font file could not be opened: %S", file.GetPath());
  }
}

void CInstalledFontCollection::ReadFontStream(CInstalledFont::Stream& stream) {
  const auto addFaceAt = [&](uint64_t offset) {
    CInstalledFont font(stream, offset);
    if (!font.IsAccepted()) return false;
    AddFont(std::move(font));
    return true;
  };
  const CTrueTypeCollection collection(stream);
  for (const CTrueTypeCollection::CFace& face : collection.GetFaces()) {
    if (addFaceAt(face.offset)) continue;
    ZEB::TraceError(kFontCollectionTrace, "Error reading font family '%S' from font file %S", face.names.main,
                    DescribeFontStream(stream));
  }
  if (collection.GetFaces().empty() && !addFaceAt(0)) {
    ZEB::TraceError(kFontCollectionTrace, "Error reading font file %S", DescribeFontStream(stream));
  }
}

void CInstalledFontCollection::AddFont(CInstalledFont face) {
  const CInstalledFont& font = m_fonts.emplace_back(std::move(face));
  if (font.GetName().empty()) return ZEB::TraceError(kFontCollectionTrace, "Nameless font cannot not be added.");
  AddFontName(font.GetName(), font);
  for (const std::u16string& name : font.GetOtherNames()) AddFontName(name, font);
  if (ZEB::CTracer::IsEnabled()) {
    ZEB::TraceDebug(kFontCollectionTrace, "Add font \"%S\"%S.", font.GetName(), QuoteNames(font.GetOtherNames()));
  }
}

void CInstalledFontCollection::AddFontName(std::u16string_view name, const CInstalledFont& font) {
  m_fontsByName.insert_or_assign(ZEB::ToLower(name), &font);
}

void CInstalledFontCollection::ApplyReplacements() {
  const ZEB::CIniFile::CSection* section = m_sources.mapping ? m_sources.mapping->GetSection(u"Replace") : nullptr;
  if (!section) return;
  for (const auto& [lowerKey, entry] : section->GetEntries()) {
    const std::u16string pdfName = TTF::WithoutBlanks(entry.key).substr(0, kMaxReplacementLength);
    const std::u16string installedName = TTF::WithoutBlanks(entry.value).substr(0, kMaxReplacementLength);
    if (const CInstalledFont* font = LookupName(installedName)) {
      ZEB::TraceDebug(kFontCollectionTrace, "Replace pdf font %S with installed font %S.", pdfName, installedName);
      AddFontName(pdfName, *font);
    }
  }
}

}  // namespace PDF
