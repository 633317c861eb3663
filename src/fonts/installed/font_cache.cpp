// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <utility>

#include "base/byte_writer.h"
#include "base/bytes.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "fonts/installed/font_file_entry.h"
#include "fonts/installed/installed_font_collection.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "streams/file_stream.h"
#include "streams/hash.h"

// One cache file for each font folder spares later runs the reading of its fonts. All numbers are little-endian:
//
//   u8 version, u32 size of the characteristics, u32 digest length, digest of the files, u32 face count, faces
//   face:   characteristics, path, family, style, name, u32 count, other names
//   string: u32 length and, unless that is 0, so many UTF-16 units and a 0
//
// The registry's list of files has a cache file of its own, for each environment that the registry reads:
//
//   u8 version, u32 source count, sources, u32 file count, files
//   source: path, u64 time of its last change of status or 0 for none
//   path:   u32 length and so many bytes of UTF-8
namespace PDF {
namespace {

using ZEB::CByteReader;
using ZEB::CByteWriter;
using Looks = CFontCharacteristics;

constexpr auto kByteOrder = ZEB::TByteOrder::LittleEndian;
constexpr uint8_t kCacheVersion = 7;
constexpr uint32_t kCharacteristicsSize = 72;
constexpr uint32_t kUnfinishedCount = 0xFFFFFFFF;
// Raised when the faces that a font file gives change, as when a kind of face comes to be rejected. It takes part in
// the name of a cache file, so that a cache written by an older library, which the digest of an unchanged folder
// would still let pass, is not read; it stays behind, as the cache of a folder that is no longer loaded does.
constexpr uint32_t kFaceReadingRevision = 1;
// Raised also when a list comes to be checked against more sources, so that one checked against fewer is made anew.
constexpr uint8_t kRegistryListVersion = 2;
constexpr std::string_view kRegistryListKey = "fontconfig list:";

constexpr double Looks::*kStoredNumbers[] = {&Looks::ascent,     &Looks::descent,      &Looks::xHeight,
                                             &Looks::capHeight,  &Looks::averageWidth, &Looks::weight,
                                             &Looks::italicAngle};
constexpr bool Looks::*kStoredFlags[] = {&Looks::bold,   &Looks::italic,   &Looks::fixedPitch, &Looks::serif,
                                         &Looks::script, &Looks::symbolic, &Looks::oldStyle,   &Looks::unclassified};
static_assert(sizeof(CCodePages) + std::size(kStoredNumbers) * sizeof(double) + std::size(kStoredFlags) ==
              kCharacteristicsSize);

void WriteUnits(std::vector<uint8_t>& out, std::u16string_view text) {
  const size_t start = out.size();
  out.resize(start + text.size() * sizeof(char16_t));
  if (text.empty()) return;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out.data() + start, text.data(), text.size() * sizeof(char16_t));
  } else {
    for (size_t i = 0; i < text.size(); ++i) {
      out[start + 2 * i] = static_cast<uint8_t>(text[i]);
      out[start + 2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
  }
}

void WriteUnits(CByteWriter& out, std::u16string_view text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() * sizeof(char16_t));
  WriteUnits(bytes, text);
  out.WriteBytes(bytes);
}

void WriteCacheString(CByteWriter& out, std::u16string_view text) {
  out.WriteUInt32(static_cast<uint32_t>(text.size()));
  WriteUnits(out, text);
  if (!text.empty()) out.WriteUInt16(0);
}

std::u16string ReadCacheString(CByteReader& in) {
  const uint64_t length = in.ReadUInt32();
  if (length == 0) return {};
  const std::span<const uint8_t> units = in.ReadBytes((length + 1) * sizeof(char16_t));
  if (in.HasFailed()) return {};
  std::u16string text(length, u'\0');
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(text.data(), units.data(), text.size() * sizeof(char16_t));
  } else {
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(units[2 * i] | units[2 * i + 1] << 8);
  }
  return text;
}

// In nanoseconds since 1970.
int64_t GetStatusChangeTime(const Platform::SFileStatus& status) {
  return status.lastStatusChangeSeconds * 1'000'000'000 + status.lastStatusChangeNanoseconds;
}

void AppendNumber(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int shift = 0; shift < 8 * bytes; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The digest sees each file's path and, since a font file replaced in its place (by an update of its package, say)
// may hold other faces under other names, also its size and the time of its last change: a cache that kept the faces
// of the old file would give a font's name to the program of another. The time is that of the file's status, which
// also moves when a file that could not be read is made readable, and which neither a copy that keeps times nor a
// program can set back. Neither needs the file to be read; both come from the look at the file that found it.
ZEB::CHashSHA1::Digest ComputeFolderDigest(std::span<const CFontFileEntry> files) {
  size_t size = 0;
  for (const CFontFileEntry& entry : files) {
    size += sizeof(uint32_t) + entry.file.GetPath().size() * sizeof(char16_t) + 2 * sizeof(uint64_t);
  }
  std::vector<uint8_t> list;
  list.reserve(size);
  for (const auto& [file, status] : files) {
    AppendNumber(list, file.GetPath().size(), sizeof(uint32_t));
    WriteUnits(list, file.GetPath());
    AppendNumber(list, status.size, sizeof(uint64_t));
    AppendNumber(list, static_cast<uint64_t>(GetStatusChangeTime(status)), sizeof(uint64_t));
  }
  return ZEB::CHashSHA1::Of(list);
}

ZEB::CFile GetCacheFileName(const std::string& cacheFolder, const std::string& fontFolder) {
  CByteWriter key(kByteOrder);
  key.WriteUInt32(kCacheVersion);
  key.WriteUInt64(kCharacteristicsSize);
  WriteUnits(key, ZEB::PathToWide(fontFolder));
  key.WriteUInt32(kFaceReadingRevision);
  ZEB::CFile file(cacheFolder);
  file.Join(ZEB::ToHex(ZEB::CHashSHA1::Of(key.GetData())) + ".dat");
  return file;
}

std::nullopt_t Refuse(std::string_view message) {
  ZEB::TraceError(kFontCollectionTrace, message);
  return std::nullopt;
}

// Gives the face count of a cache that was made for these files.
std::optional<uint32_t> ReadHeader(CByteReader& in, std::span<const CFontFileEntry> files) {
  constexpr std::string_view kUnreadable = "Error reading from font cache.";
  if (in.ReadUInt8() != kCacheVersion) return Refuse("Font cache has incompatible version.");
  if (in.ReadUInt32() != kCharacteristicsSize) {
    return Refuse("Font cache has incompatible size of font characteristics structure.");
  }
  if (in.ReadUInt32() != ZEB::CHashSHA1::kDigestSize) return Refuse("Font cache has incompatible digest length.");
  const std::span<const uint8_t> digest = in.ReadBytes(ZEB::CHashSHA1::kDigestSize);
  if (in.HasFailed()) return Refuse(kUnreadable);
  if (!std::ranges::equal(digest, ComputeFolderDigest(files))) {
    ZEB::TraceInfo(kFontCollectionTrace, "Font cache is outdated (different digest).");
    return std::nullopt;
  }
  const uint32_t count = in.ReadUInt32();
  if (in.HasFailed() || count == kUnfinishedCount) return Refuse(kUnreadable);
  return count;
}

// Other processes see the old cache or the new one, never half of one.
void ReplaceCacheFile(const ZEB::CFile& cacheFile, std::span<const uint8_t> content) {
  cacheFile.CreateParentDirectories();
  ZEB::CStagedFileStream stream(cacheFile.GetPath(), cacheFile.GetErrorContext(),
                                ZEB::CStagedFileStream::Readers::Owner);
  if (!stream.IsValid()) {
    return ZEB::TraceError(kFontCollectionTrace, "Error creating font cache %S.", cacheFile.GetPath());
  }
  if (!stream.WriteAll(content) || !stream.Publish()) {
    return ZEB::TraceError(kFontCollectionTrace, "Error writing to font cache.");
  }
  ZEB::TraceDebug(kFontCollectionTrace, "Successfully created font cache %S", cacheFile.GetPath());
}

using TFileTime = std::filesystem::file_time_type;
// Some file systems keep times to the second or two.
constexpr auto kCoarsestFileTime = std::chrono::seconds(2);

// A time that changes with the content of a file or folder and, as a folder's digest does, with who may read it, since
// a configuration that could not be read and now may be changes the list; 0 for one that is not there.
uint64_t GetChangeStamp(const std::string& path) {
  const Platform::SFileStatus status = Platform::GetFileStatus(path);
  return status.error ? 0 : static_cast<uint64_t>(GetStatusChangeTime(status)) | 1;
}

// Whether a source may have changed while the registry read it, or still may within its time's precision. This asks
// the time of the content, which is what the registry may have met half written.
bool MayHaveChangedSince(const std::string& path, TFileTime start) {
  std::error_code error;
  const TFileTime time = std::filesystem::last_write_time(path, error);
  return !error && time + kCoarsestFileTime >= start;
}

void WritePath(CByteWriter& out, std::string_view path) {
  out.WriteUInt32(static_cast<uint32_t>(path.size()));
  out.WriteText(path);
}

std::string ReadPath(CByteReader& in) { return std::string(in.ReadText(in.ReadUInt32())); }

// The files of a list whose sources have not changed since it was written.
std::optional<std::vector<std::string>> ReadRegistryList(const ZEB::CFile& cacheFile) {
  if (!cacheFile.FindEntry()) return std::nullopt;
  const auto content = ZEB::ReadAll(ZEB::MakeObject<ZEB::CFileStream>(cacheFile, ZEB::OpenMode::Read));
  if (!content) return std::nullopt;
  CByteReader in(*content, kByteOrder);
  if (in.ReadUInt8() != kRegistryListVersion) return Refuse("Font registry cache has incompatible version.");
  for (uint32_t count = in.ReadUInt32(); count > 0 && !in.HasFailed(); --count) {
    const std::string source = ReadPath(in);
    if (in.ReadUInt64() != GetChangeStamp(source) && !in.HasFailed()) {
      ZEB::TraceInfo(kFontCollectionTrace, "Font registry cache is outdated: %s changed.", source);
      return std::nullopt;
    }
  }
  std::vector<std::string> files;
  for (uint32_t count = in.ReadUInt32(); count > 0 && !in.HasFailed(); --count) files.push_back(ReadPath(in));
  if (in.HasFailed() || !in.IsAtEnd()) return Refuse("Error reading from font registry cache.");
  return files;
}

void WriteRegistryList(const ZEB::CFile& cacheFile, const Platform::CFontRegistryListing& listing) {
  CByteWriter out(kByteOrder);
  out.WriteUInt8(kRegistryListVersion);
  out.WriteUInt32(static_cast<uint32_t>(listing.sources.size()));
  for (const std::string& source : listing.sources) {
    WritePath(out, source);
    out.WriteUInt64(GetChangeStamp(source));
  }
  out.WriteUInt32(static_cast<uint32_t>(listing.files.size()));
  for (const std::string& file : listing.files) WritePath(out, file);
  ReplaceCacheFile(cacheFile, out.GetData());
}

}  // namespace

bool CInstalledFont::ReadCacheRecord(CByteReader& in) {
  codePages = {in.ReadUInt32(), in.ReadUInt32()};
  for (const auto number : kStoredNumbers) this->*number = std::bit_cast<double>(in.ReadUInt64());
  for (const auto flag : kStoredFlags) this->*flag = in.ReadUInt8() != 0;
  for (std::u16string* text : {&m_filePath, &m_familyName, &m_styleName, &m_fontName}) *text = ReadCacheString(in);
  for (uint32_t count = in.ReadUInt32(); count > 0 && !in.HasFailed(); --count) {
    m_otherNames.push_back(ReadCacheString(in));
  }
  return !in.HasFailed();
}

void CInstalledFont::WriteCacheRecord(CByteWriter& out) const {
  out.WriteUInt32(codePages.range1);
  out.WriteUInt32(codePages.range2);
  for (const auto number : kStoredNumbers) out.WriteUInt64(std::bit_cast<uint64_t>(this->*number));
  for (const auto flag : kStoredFlags) out.WriteUInt8(this->*flag);
  for (const std::u16string* text : {&m_filePath, &m_familyName, &m_styleName, &m_fontName})
    WriteCacheString(out, *text);
  out.WriteUInt32(static_cast<uint32_t>(m_otherNames.size()));
  for (const std::u16string& name : m_otherNames) WriteCacheString(out, name);
}

void CInstalledFontCollection::LoadFolder(std::span<const CFontFileEntry> files, const std::string& folder) {
  const size_t firstNew = m_fonts.size();
  if (m_sources.cacheFolder.empty()) {
    ReadFontFiles(files, folder);
  } else if (const ZEB::CFile cacheFile = GetCacheFileName(m_sources.cacheFolder, folder);
             !ReadCache(files, cacheFile)) {
    WriteCache(files, cacheFile, folder);
  }
  if (m_fonts.size() > firstNew) ApplyReplacements();
}

// Reading the registry's configuration costs a process milliseconds; the list that it gave is kept until one of the
// files or folders that it came from changes. A list without sources cannot be checked, and one of which a source
// changed just before or while it was made may already be outdated: neither is kept.
std::vector<std::string> CInstalledFontCollection::ListRegistry() {
  if (m_sources.cacheFolder.empty()) return m_sources.listRegistry().files;
  const ZEB::CFile cacheFile = GetCacheFileName(
      m_sources.cacheFolder, std::string(kRegistryListKey) + Platform::DescribeFontRegistryEnvironment());
  if (std::optional<std::vector<std::string>> files = ReadRegistryList(cacheFile)) return std::move(*files);
  const TFileTime start = TFileTime::clock::now();
  Platform::CFontRegistryListing listing = m_sources.listRegistry();
  const bool settled = std::ranges::none_of(
      listing.sources, [start](const std::string& source) { return MayHaveChangedSince(source, start); });
  if (!listing.sources.empty() && settled) WriteRegistryList(cacheFile, listing);
  return std::move(listing.files);
}

bool CInstalledFontCollection::ReadCache(std::span<const CFontFileEntry> files, const ZEB::CFile& cacheFile) {
  const int64_t start = Platform::GetTickCountInMilliseconds();
  if (!cacheFile.FindEntry()) return false;
  const auto content = ZEB::ReadAll(ZEB::MakeObject<ZEB::CFileStream>(cacheFile, ZEB::OpenMode::Read));
  if (!content) return false;
  ZEB::TraceDebug(kFontCollectionTrace, "Reading font cache from file %S ...", cacheFile.GetPath());
  CByteReader in(*content, kByteOrder);
  const std::optional<uint32_t> count = ReadHeader(in, files);
  if (!count) return false;

  std::vector<CInstalledFont> faces;
  // One more for the record that fails to be read at the end.
  faces.reserve(std::min<size_t>(*count, in.GetRemaining() / kCharacteristicsSize) + 1);
  while (faces.emplace_back().ReadCacheRecord(in)) {
  }
  faces.pop_back();
  if (faces.size() != *count) {
    ZEB::TraceError(kFontCollectionTrace, "Invalid number of fonts in cache.");
    return false;
  }
  m_fontsByName.reserve(m_fontsByName.size() + 2 * faces.size());
  for (CInstalledFont& face : faces) AddFont(std::move(face));
  ZEB::TraceDebug(kFontCollectionTrace, "Loaded %d fonts from cache: %f sec\n", *count, GetSecondsSince(start));
  return true;
}

void CInstalledFontCollection::WriteCache(std::span<const CFontFileEntry> files, const ZEB::CFile& cacheFile,
                                          const std::string& folder) {
  ZEB::TraceDebug(kFontCollectionTrace, "Creating font cache %S ...", cacheFile.GetPath());
  // Taken before the files are read: one that changes meanwhile makes the cache outdated rather than wrong.
  const ZEB::CHashSHA1::Digest digest = ComputeFolderDigest(files);
  const size_t firstNew = m_fonts.size();
  ReadFontFiles(files, folder);

  CByteWriter out(kByteOrder);
  out.WriteUInt8(kCacheVersion);
  out.WriteUInt32(kCharacteristicsSize);
  out.WriteUInt32(ZEB::CHashSHA1::kDigestSize);
  out.WriteBytes(digest);
  out.WriteUInt32(static_cast<uint32_t>(m_fonts.size() - firstNew));
  for (size_t i = firstNew; i < m_fonts.size(); ++i) m_fonts[i].WriteCacheRecord(out);
  ReplaceCacheFile(cacheFile, out.GetData());
}

}  // namespace PDF
