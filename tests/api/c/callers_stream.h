// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <quarnel/stream.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

namespace API {

// A caller's stream, which takes and gives only a few bytes at a time, and can be made to fail.
struct CCallersStream {
  static constexpr size_t kFailed = static_cast<size_t>(-1);

  static CCallersStream& Of(void* handle) { return *static_cast<CCallersStream*>(handle); }

  TQuarnelStreamDescriptor Describe() {
    return {
        .pfGetLength = [](void* handle) -> int64_t { return std::ssize(Of(handle).bytes); },
        .pfSeek = [](void* handle, uint64_t position) { return Of(handle).Seek(position); },
        .pfTell = [](void* handle) { return static_cast<int64_t>(Of(handle).position); },
        .pfRead = [](void* handle, void* data, size_t size) { return Of(handle).Read(static_cast<char*>(data), size); },
        .pfWrite = [](void* handle, const void* data,
                      size_t size) { return Of(handle).Write(static_cast<const char*>(data), size); },
        .pfRelease = [](void* handle) { ++Of(handle).releases; },
        .pHandle = this,
    };
  }

  int32_t Seek(uint64_t target) {
    if (IsFailingCall()) {
      failedKind = 's';
      return 0;
    }
    position = target;
    return 1;
  }

  size_t Read(char* data, size_t size) {
    if (IsFailingCall()) {
      failedKind = 'r';
      return kFailed;
    }
    if (unreadable >= position && unreadable - position < std::min(size, bite)) return kFailed;
    const size_t count = bytes.copy(data, std::min(size, bite), std::min(position, bytes.size()));
    position += count;
    return count;
  }

  size_t Write(const char* data, size_t size) {
    ++writes;
    if (IsFailingCall()) {
      failedKind = 'w';
      return kFailed;
    }
    const size_t count = std::min(size, bite);
    if (position + count > capacity) return kFailed;
    bytes.resize(std::max(bytes.size(), position + count));
    bytes.replace(position, count, data, count);
    position += count;
    return count;
  }

  // Counts a seek, read or write.
  bool IsFailingCall() { return ++calls == failingCall; }

  std::string bytes;
  size_t bite = 100;  // The most that one read or write takes.
  size_t capacity = SIZE_MAX;
  size_t unreadable = SIZE_MAX;  // The offset of a byte that no read gets past.
  int failingCall = 0;           // The one seek, read or write that fails, counted from 1.
  size_t position = 0;
  int calls = 0;
  int writes = 0;
  int releases = 0;
  char failedKind = 0;
};

}  // namespace API
