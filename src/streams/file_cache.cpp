// SPDX-License-Identifier: Apache-2.0
#include "streams/file_cache.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/bytes.h"
#include "base/format.h"
#include "base/scan.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "platform/file_system.h"
#include "streams/file_stream.h"
#include "streams/hash.h"

namespace ZEB {
namespace {

// Keeps each entry as one file: the time if the cache is timed, the SHA-1 digest, then the data.
// Add and Load both turn the key into a path first, which also creates the folders. Nothing in the
// file marks where a part ends, so Load has to read the parts in the order and sizes in which Add
// wrote them.
constexpr std::u16string_view kTimeFormat = u"%04d%02d%02d%02d%02d%02dZ";
// Four digits of the year, five fields of two digits and the Z: 4 + 10 + 1 = 15. A change of the
// format has to change this too, or Load takes the digest from the wrong place.
constexpr size_t kTimeSize = 15;

// Creates the folder. In the temporary folder, where anyone could have planted entries, it has to be the user's own.
std::optional<CFile> PrepareFolder(std::u16string_view name) {
  CFile folder = CFile::GetLocalAppDataFolder();
  const bool isShared = !folder.HasPath();
  if (isShared) folder = CFile::GetTempFolder();
  for (const std::u16string_view component : std::array<std::u16string_view, 3>{u"Norvane", u"Caches", name}) {
    folder.Join(component);
    const bool isPrivate = Platform::EnsurePrivateDirectory(folder.GetPathText()) == 0;
    // In the user's own cache folder a failure is tolerated as long as the folder is there; in the
    // temporary folder it ends the search at once.
    if (!isPrivate && (isShared || !folder.IsDirectory())) return std::nullopt;
  }
  return folder;
}

std::optional<CFile> LocateEntry(std::u16string_view name, std::u16string_view key) {
  // A separator would make the key name a file in some other folder.
  if (key.empty() || key.find(Platform::kPathSeparator) != key.npos) return std::nullopt;
  const std::optional<CFile> folder = PrepareFolder(name);
  if (!folder) return std::nullopt;
  CFile entry(*folder, key);
  return entry.HasPath() ? std::optional(std::move(entry)) : std::nullopt;
}

std::string FormatCurrentTime() {
  CDate now;
  now.SetFromFileTime(GetCurrentFileTime());
  return WideToAnsi(FormatW(kTimeFormat, now.year, now.month, now.day, now.hour, now.minute, now.second));
}

bool IsRecent(std::span<const uint8_t> timeText, TFileTime maxAge) {
  constexpr int kFieldCount = 6;
  CDate stored;
  if (ScanW(Latin1ToWide(AsText(timeText)), kTimeFormat, &stored.year, &stored.month, &stored.day, &stored.hour,
            &stored.minute, &stored.second) != kFieldCount) {
    return false;
  }
  stored.Set(stored.year, stored.month, stored.day, stored.hour, stored.minute, stored.second, 0, 0);
  const TFileTime now = GetCurrentFileTime();
  const TFileTime then = stored.ToFileTime();
  // The stored text has whole seconds, so the fraction of now is dropped too: stored at 10.7 s and
  // checked at 10.9 s, the age is 10 - 10 = 0. The absolute value also turns away times too far in
  // the future.
  return then >= 0 && std::abs(now - now % kFileTimeSecond - then) <= maxAge;
}

}  // namespace

template <bool kTimed>
bool CFileCache<kTimed>::Add(std::u16string_view key, std::span<const uint8_t> data) {
  const std::optional<CFile> entry = LocateEntry(m_name, key);
  if (!entry) return false;
  const std::string time = kTimed ? FormatCurrentTime() : std::string();
  const CHashSHA1::Digest digest = CHashSHA1::Of(data);

  const CExclusiveUse use(m_usage);
  // Other processes see the old entry or the new one, never a part.
  if (ReplaceFile(*entry, {AsBytes(time), digest, data}, CStagedFileStream::Readers::Owner)) return true;
  TraceError("File Cache", "Unable to add data to cache: %S", entry->GetPath());
  return false;
}

template <bool kTimed>
CObjectPtr<CBufferStream> CFileCache<kTimed>::Load(std::u16string_view key, std::optional<TFileTime> maxAge) {
  const std::optional<CFile> entry = LocateEntry(m_name, key);
  if (!entry) return nullptr;

  std::array<uint8_t, kTimed ? kTimeSize : 0> time;
  CHashSHA1::Digest digest;
  std::vector<uint8_t> data;
  {
    const CSharedUse use(m_usage);
    CFileStream stream(*entry, OpenMode::Read);
    if (stream.ReadFull(time) != time.size() || stream.ReadFull(digest) != digest.size() || !stream.ReadToEnd(data)) {
      return nullptr;
    }
  }
  // The digest is computed last, after the lock is released and only for an entry that is recent
  // enough.
  if ((maxAge && !IsRecent(time, *maxAge)) || CHashSHA1::Of(data) != digest) return nullptr;
  return MakeObject<CBufferStream>(std::move(data));
}

// The member templates are defined in this source file, so both variants have to be instantiated
// here for other files to link.
template class CFileCache<true>;
template class CFileCache<false>;

}  // namespace ZEB
