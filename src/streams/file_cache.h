// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/date.h"
#include "base/synchronization.h"
#include "streams/buffer_stream.h"
#include "streams/file.h"

namespace ZEB {

// Keeps small results on disk for later runs, in a folder private to the user, one file for each key. An entry is a
// SHA-1 digest and the data; in a timed cache the time of storage comes first. Threads may share a cache.
template <bool kTimed>
class CFileCache {
 public:
  // Touches nothing on disk.
  explicit CFileCache(std::u16string_view name) : m_name(name) {}

  // Replaces any entry of that key. A key is a file name.
  bool Add(std::u16string_view key, std::span<const uint8_t> data);

  // Null when there is no intact entry.
  CObjectPtr<CBufferStream> Find(std::u16string_view key) { return Load(key, std::nullopt); }
  // The same, and null when the entry was stored more than `maxAge` before or after now.
  CObjectPtr<CBufferStream> Find(std::u16string_view key, TFileTime maxAge) requires kTimed {
    return Load(key, maxAge);
  }

 private:
  CObjectPtr<CBufferStream> Load(std::u16string_view key, std::optional<TFileTime> maxAge);

  const std::u16string m_name;
  CUsageCounter m_usage;
};

extern template class CFileCache<true>;
extern template class CFileCache<false>;

}  // namespace ZEB
