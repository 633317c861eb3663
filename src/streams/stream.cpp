// SPDX-License-Identifier: Apache-2.0
#include "streams/stream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/checked_size.h"
#include "base/error.h"
#include "base/trace.h"

namespace ZEB {
namespace {

constexpr std::string_view kComponent = "Stream";

// A length is only a claim, perhaps of a damaged file: this much is allocated before any data back it up.
constexpr size_t kMaxFirstAllocation = size_t{1} << 26;

// The default block size gives way to a stream that has a preference.
size_t ChooseTransferSize(size_t target, size_t source) {
  if (target == kDefaultBlockSize) return source;
  if (source == kDefaultBlockSize) return target;
  return std::min(target, source);
}

// The part of a stream's last block that a comparison has still to reach.
template <typename T>
class CBlockCursor {
 public:
  explicit CBlockCursor(IStreamBase<T>* stream)
      : m_stream(stream), m_block(IsUsable(stream) ? stream->GetBlockSize() : 0) {}

  std::span<const T> Peek() {
    if (m_rest.empty() && !m_block.empty()) m_rest = std::span(m_block).first(m_stream->OnRead(m_block));
    return m_rest;
  }
  void Drop(size_t count) { m_rest = m_rest.subspan(count); }

 private:
  IStreamBase<T>* m_stream;
  std::vector<T> m_block;
  std::span<const T> m_rest;
};

// Appends `count` elements, or as many as there are. False on failure.
template <typename T>
bool AppendFrom(IStreamBase<T>& stream, size_t count, std::vector<T>& data) {
  size_t size = data.size();
  data.resize(size + count);
  size_t read = 0;
  do {
    read = stream.ReadSome(std::span(data).subspan(size));
    size += ZeroIfFailed(read);
  } while (ZeroIfFailed(read) != 0 && size < data.size());
  data.resize(size);
  return read != kReadFailed;
}

// A stream that cannot go back is still good if it has not moved.
bool Rewind(const CStreamPtr& stream) {
  return stream && (stream->Reset() || stream->Tell() == 0) && stream->IsValid();
}

}  // namespace

template <typename T>
bool IStreamBase<T>::CopyFrom(IStreamBase* source, int64_t count, ShortSource shortSource) {
  if (!IsUsable(source)) return false;
  const size_t blockSize = ChooseTransferSize(GetBlockSize(), source->GetBlockSize());
  // A block beyond the allocation cap, as a file may ask for, is not asked of the system; one that the cap admits and
  // the system refuses is no fault of the data.
  if (blockSize > kMaxAllocation / sizeof(T)) return false;
  std::vector<T> block;
  try {
    block.resize(blockSize);
  } catch (const std::bad_alloc&) {
    GetOutOfMemoryError().Throw();
  }
  if (block.empty()) return false;

  while (count > 0) {
    std::span<T> chunk = std::span(block).first(std::min(block.size(), static_cast<size_t>(count)));
    const size_t read = source->ReadFull(chunk);
    if (read == kReadFailed) return false;
    if (read != 0) {
      chunk = chunk.first(read);
    } else if (shortSource == ShortSource::ZeroFill) {
      std::ranges::fill(chunk, T{});
    } else {
      break;
    }
    if (!WriteAll(chunk)) return false;
    count -= static_cast<int64_t>(chunk.size());
  }
  return true;
}

template <typename T>
int IStreamBase<T>::Compare(IStreamBase* other) {
  CBlockCursor<T> mine(this);
  CBlockCursor<T> theirs(other);
  int order = 0;
  for (;;) {
    const std::span<const T> left = mine.Peek();
    const std::span<const T> right = theirs.Peek();
    const size_t count = std::min(left.size(), right.size());
    if (count == 0) return order != 0 ? order : static_cast<int>(left.size()) - static_cast<int>(right.size());
    if (order == 0) order = std::memcmp(left.data(), right.data(), count * sizeof(T));
    mine.Drop(count);
    theirs.Drop(count);
  }
}

template <typename T>
bool IStreamBase<T>::WriteAll(std::span<const T> data) {
  while (!data.empty()) {
    const size_t written = Write(data);
    if (written == 0) return false;
    data = data.subspan(written);
  }
  return true;
}

template <typename T>
size_t IStreamBase<T>::ReadFull(std::span<T> buffer) {
  size_t total = 0;
  while (total < buffer.size()) {
    const size_t count = ReadSome(buffer.subspan(total));
    if (count == kReadFailed) return kReadFailed;
    if (count == 0) break;
    total += count;
  }
  return total;
}

template <typename T>
bool IStreamBase<T>::ReadToEnd(std::vector<T>& data) {
  data.clear();
  const int64_t length = GetLength();
  const int64_t position = Tell();
  const bool isKnown = length >= 0 && position >= 0;
  const auto expected = static_cast<size_t>(isKnown ? std::max<int64_t>(length - position, 0) : kCopyAll);
  const size_t blockSize = std::max<size_t>(GetBlockSize(), 1);

  while (data.size() < expected) {
    const size_t before = data.size();
    const size_t blocks = isKnown ? std::max(before, kMaxFirstAllocation) / blockSize + 1 : 1;
    if (!AppendFrom(*this, std::min(blocks * blockSize, expected - before), data)) return false;
    if (data.size() == before) return !isKnown;
  }
  return true;
}

template <typename T>
bool IStreamBase<T>::ReadOn(std::vector<T>& data, size_t total) {
  const size_t blockSize = std::max<size_t>(GetBlockSize(), 1);
  while (data.size() < total) {
    const size_t before = data.size();
    // The buffer grows with what arrives, not with the total asked for.
    const size_t blocks = std::max(before, blockSize) / blockSize;
    if (!AppendFrom(*this, std::min(blocks * blockSize, total - before), data)) return false;
    if (data.size() == before) break;
  }
  return true;
}

template class IStreamBase<uint8_t>;
template class IStreamBase<char16_t>;
template class IStreamBase<char32_t>;

bool ReadToEndOfData(IByteStream& stream, std::vector<uint8_t>& data, const FindDataEnd& findEnd) {
  constexpr size_t kFirstPiece = size_t{1} << 16;
  data.clear();
  for (;;) {
    const size_t from = data.size();
    const size_t asked = from + std::max(from, kFirstPiece);
    if (!stream.ReadOn(data, asked)) return false;
    const bool isWhole = data.size() < asked;
    if (const std::optional<size_t> end = findEnd(data, from, isWhole)) {
      return isWhole || stream.ReadOn(data, *end + kKeptPastDeclaredSize);
    }
    if (isWhole) return true;
  }
}

uint64_t PassOver(IByteStream& stream, uint64_t limit, bool& failed) {
  std::vector<uint8_t> piece(size_t{1} << 16);
  uint64_t passed = 0;
  failed = false;
  while (passed <= limit) {
    const size_t read = stream.ReadSome(piece);
    failed = read == kReadFailed;
    if (failed || read == 0) break;
    passed += read;
  }
  return passed;
}

std::optional<std::vector<uint8_t>> ReadAll(const CStreamPtr& stream) {
  std::vector<uint8_t> data;
  if (!Rewind(stream) || !stream->ReadToEnd(data)) return std::nullopt;
  return data;
}

bool CopyAll(const CStreamPtr& source, const CStreamPtr& target) {
  return target && Rewind(source) && target->CopyFrom(source);
}

size_t RefuseWrite() {
  TraceError(kComponent, "Writing to input stream.");
  return 0;
}

size_t RefuseRead() {
  TraceError(kComponent, "Reading from output stream.");
  return 0;
}

}  // namespace ZEB
