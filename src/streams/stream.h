// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/object.h"

namespace ZEB {

// A length or position that the stream cannot tell.
inline constexpr int64_t kUnknownLength = -1;
// The count for Skip, and for some streams the position for Seek, that stands for the end of the stream.
inline constexpr int64_t kToEnd = -1;
// The count for CopyFrom that takes all that is left.
inline constexpr int64_t kCopyAll = std::numeric_limits<int64_t>::max();
// What ReadSome and ReadFull return on failure.
inline constexpr size_t kReadFailed = std::numeric_limits<size_t>::max();
inline constexpr size_t kDefaultBlockSize = 8192;

constexpr size_t ZeroIfFailed(size_t count) { return count == kReadFailed ? 0 : count; }

// What CopyFrom does when the source ends before the count is reached.
enum class ShortSource { Stop, ZeroFill };

template <typename T>
class IBasicStream;

// The operations of a stream of bytes, UTF-16 units or code points. Counts and positions are in elements. Failure
// shows in the results; only exhausted memory throws. A stream and those around it belong to one thread at a time.
template <typename T>
class IStreamBase : public CObject {
 public:
  virtual int64_t GetLength() const = 0;
  virtual bool IsSeekable() const = 0;
  // Goes back to position 0.
  virtual bool Reset() = 0;
  virtual bool Skip(int64_t count) = 0;
  virtual int64_t Tell() const = 0;
  // In most streams a negative position counts back from the end.
  virtual bool Seek(int64_t position) = 0;
  // The preferred number of elements per transfer.
  virtual size_t GetBlockSize() const { return kDefaultBlockSize; }

  // Fills some of the buffer. Returns 0 at the end and on failure alike.
  virtual size_t OnRead(std::span<T> buffer) = 0;
  // The same, but a failure gives kReadFailed. A stream that can fail overrides this and builds OnRead on it.
  virtual size_t ReadSome(std::span<T> buffer) { return OnRead(buffer); }
  // Returns how many elements were taken, 0 on failure.
  virtual size_t Write(std::span<const T> data) = 0;
  // Whether this stream, or one that it writes to, has ever lost a write. Buffers and encoders write their last bytes
  // when they are released, so whoever holds the stream beneath them asks this afterwards.
  virtual bool HasWriteFailed() const { return false; }

  virtual bool IsFile() const { return false; }
  // The path or name of the underlying resource; empty when there is none.
  virtual std::u16string_view GetFileName() const { return {}; }
  // An independent cursor over the same data, at position 0; null when the stream cannot provide one.
  virtual CObjectPtr<IBasicStream<T>> Duplicate() { return {}; }

  // Writes up to `count` elements from the source's position on. False when a read or a write fails.
  bool CopyFrom(IStreamBase* source, int64_t count = kCopyAll, ShortSource shortSource = ShortSource::Stop);
  bool CopyFrom(const CObjectPtr<IBasicStream<T>>& source, int64_t count = kCopyAll,
                ShortSource shortSource = ShortSource::Stop) {
    return CopyFrom(source.Get(), count, shortSource);
  }
  // Orders what is left of the two streams, like memcmp. An unusable stream counts as empty.
  int Compare(IStreamBase* other);
  int Compare(const CObjectPtr<IBasicStream<T>>& other) { return Compare(other.Get()); }
  bool WriteAll(std::span<const T> data);
  // Reads until the buffer is full or the data end; kReadFailed on failure.
  size_t ReadFull(std::span<T> buffer);
  size_t ReadBlock(std::span<T> buffer) { return ZeroIfFailed(ReadFull(buffer)); }
  // Replaces `data` by all that is left. False when a read fails or the stream is shorter than it said; `data` then
  // holds what did arrive.
  virtual bool ReadToEnd(std::vector<T>& data);
  // Appends to `data` until it holds `total` elements or the data end, so that a reader that knows from the first
  // bytes how long its format is reads no further. False when a read fails; `data` then holds what did arrive.
  bool ReadOn(std::vector<T>& data, size_t total);
};

template <typename T>
class IBasicStream : public IStreamBase<T> {};

extern template class IStreamBase<uint8_t>;
extern template class IStreamBase<char16_t>;
extern template class IStreamBase<char32_t>;

using IByteStream = IBasicStream<uint8_t>;
using CStreamPtr = CObjectPtr<IByteStream>;

// Whether the stream exists and is valid.
template <typename Pointer>
bool IsUsable(const Pointer& stream) {
  return stream && stream->IsValid();
}

// How many bytes past the size that a format declares a reader keeps, for producers that pad or append to a program.
inline constexpr size_t kKeptPastDeclaredSize = size_t{1} << 16;

// Where the data of a format that ends at a token end in the bytes held so far, if they show it. The bytes from `from`
// on arrived last; `isWhole` tells that no more follow.
using FindDataEnd = std::function<std::optional<size_t>(std::span<const uint8_t> held, size_t from, bool isWhole)>;
// Replaces `data` by what the stream holds from its position on, read in pieces until `findEnd` sees where the data
// end and then kKeptPastDeclaredSize beyond, or to the end. False when a read fails; `data` then holds what arrived.
bool ReadToEndOfData(IByteStream& stream, std::vector<uint8_t>& data, const FindDataEnd& findEnd);
// Reads and drops what the stream holds from its position on, until more than `limit` bytes have passed or the data
// end: how many passed. `failed` tells that a read failed; the count then holds what arrived before.
uint64_t PassOver(IByteStream& stream, uint64_t limit, bool& failed);

// The whole content, from position 0. Nothing when the stream is unusable or ReadToEnd fails.
std::optional<std::vector<uint8_t>> ReadAll(const CStreamPtr& stream);
// Writes the whole content of `source`, from position 0, at the position of `target`.
bool CopyAll(const CStreamPtr& source, const CStreamPtr& target);

// Where Seek lands in a stream of known length whose negative positions count back from the end.
constexpr int64_t ResolvePosition(int64_t position, int64_t length) {
  return position >= 0 ? position : position < -length ? 0 : length + position;
}

// Where Skip lands; nothing when that is before the start or beyond all positions.
constexpr std::optional<int64_t> OffsetPosition(int64_t position, int64_t count) {
  int64_t sum = 0;
  if (__builtin_add_overflow(position, count, &sum) || sum < 0) return std::nullopt;
  return sum;
}

// Skip for a stream that seeks to any position within its length: kToEnd is the end, and the rest is by OffsetPosition.
inline bool SkipBySeeking(IByteStream& stream, int64_t count) {
  const std::optional<int64_t> target = count == kToEnd ? stream.GetLength() : OffsetPosition(stream.Tell(), count);
  return target && stream.Seek(*target);
}

// The refusals of one-way streams: they trace and return 0.
size_t RefuseWrite();
size_t RefuseRead();

}  // namespace ZEB
