// SPDX-License-Identifier: Apache-2.0
#include "streams/capi_stream_adapter.h"

#include <algorithm>
#include <utility>

namespace ZEB {
namespace {

constexpr int32_t kSeekSucceeded = 1;

}  // namespace

// A further cursor over the caller's stream. It keeps the first adapter, which alone releases that stream, alive.
class CCAPIStreamAdapterDup final : public CCAPIStreamAdapter {
 public:
  explicit CCAPIStreamAdapterDup(CObjectPtr<CCAPIStreamAdapter> original)
      : CCAPIStreamAdapter(nullptr), m_original(std::move(original)) {
    m_callbacks = m_original->m_callbacks;
    m_duplicateCount = 1;
    // Unknown when the caller's stream cannot tell it; then no cursor of the first adapter transfers anything.
    m_original->m_position = m_original->Tell();
    ++m_original->m_duplicateCount;
  }

  ~CCAPIStreamAdapterDup() override {
    if (--m_original->m_duplicateCount == 0) m_original->Seek(m_original->m_position);
  }

  size_t ReadSome(std::span<uint8_t> buffer) override {
    const size_t count = CCAPIStreamAdapter::ReadSome(buffer);
    m_original->m_readFailed |= m_readFailed;
    return count;
  }

  size_t Write(std::span<const uint8_t> data) override {
    const size_t count = CCAPIStreamAdapter::Write(data);
    m_original->m_writeFailed |= m_writeFailed;
    return count;
  }

  CStreamPtr Duplicate() override { return m_original->Duplicate(); }

 private:
  const CObjectPtr<CCAPIStreamAdapter> m_original;
};

CCAPIStreamAdapter::CCAPIStreamAdapter(const TQuarnelStreamDescriptor* descriptor) {
  if (descriptor) m_callbacks = *descriptor;
  CCAPIStreamAdapter::Seek(0);
}

CCAPIStreamAdapter::~CCAPIStreamAdapter() {
  if (m_duplicateCount == 0 && m_callbacks.pfRelease) m_callbacks.pfRelease(m_callbacks.pHandle);
}

int64_t CCAPIStreamAdapter::GetLength() const {
  return m_callbacks.pfGetLength ? std::max(m_callbacks.pfGetLength(m_callbacks.pHandle), kUnknownLength)
                                 : kUnknownLength;
}

bool CCAPIStreamAdapter::Skip(int64_t count) {
  const int64_t position = Tell();
  if (position == kUnknownLength) return false;
  const std::optional<int64_t> target = count == kToEnd ? kToEnd : OffsetPosition(position, count);
  return target && Seek(*target);
}

int64_t CCAPIStreamAdapter::Tell() const {
  if (KeepsOwnPosition()) return m_position;
  return m_callbacks.pfTell ? std::max(m_callbacks.pfTell(m_callbacks.pHandle), kUnknownLength) : kUnknownLength;
}

bool CCAPIStreamAdapter::Seek(int64_t position) {
  if (position < 0) {
    const int64_t length = GetLength();
    if (length == kUnknownLength) return false;
    position = position == kToEnd ? length : ResolvePosition(position, length);
  }
  if (KeepsOwnPosition()) {
    m_position = position;
    return true;
  }
  if (!IsSeekable()) return false;
  // A stream that cannot move, but is already there, is where it should be.
  if (m_callbacks.pfSeek(m_callbacks.pHandle, static_cast<uint64_t>(position)) == kSeekSucceeded || Tell() == position)
    return true;
  // A damaged file may well point beyond its own end; within it, what is read next would come from anywhere.
  const int64_t length = GetLength();
  m_readFailed |= length == kUnknownLength || position <= length;
  return false;
}

size_t CCAPIStreamAdapter::ReadSome(std::span<uint8_t> buffer) {
  if (buffer.empty() || !m_callbacks.pfRead) return 0;
  const size_t count =
      PrepareTransfer() ? m_callbacks.pfRead(m_callbacks.pHandle, buffer.data(), buffer.size()) : kReadFailed;
  if (count > buffer.size() || (count == 0 && GetDistanceFromEnd() < 0)) {
    m_readFailed = true;
    return kReadFailed;
  }
  m_position += static_cast<int64_t>(count);
  // Data beyond the length that the stream gives would be lost to a reader that goes by it, as the parser looks for the
  // end of a file there and cuts a stream's data at it.
  if (count > 0 && GetDistanceFromEnd() > 0) {
    m_readFailed = true;
    return kReadFailed;
  }
  return count;
}

size_t CCAPIStreamAdapter::Write(std::span<const uint8_t> data) {
  if (data.empty()) return 0;
  const bool canWrite = !m_writeFailed && m_callbacks.pfWrite && PrepareTransfer();
  const size_t count = canWrite ? m_callbacks.pfWrite(m_callbacks.pHandle, data.data(), data.size()) : 0;
  m_writeFailed = count == 0 || count > data.size();
  if (m_writeFailed) return 0;
  m_position += static_cast<int64_t>(count);
  return count;
}

CStreamPtr CCAPIStreamAdapter::Duplicate() {
  if (!IsValid() || !IsSeekable()) return nullptr;
  return MakeObject<CCAPIStreamAdapterDup>(this);
}

// A stream that ends short of the length it gives has lost the rest, which a reader must not take for the end; one that
// goes on past it has a length that is wrong. Negative before the end, positive past it, 0 at the end or where the
// length or the position is unknown.
int64_t CCAPIStreamAdapter::GetDistanceFromEnd() const {
  const int64_t length = GetLength();
  const int64_t position = Tell();
  return length == kUnknownLength || position == kUnknownLength ? 0 : position - length;
}

// A cursor whose position is unknown would read or write at a guessed place.
bool CCAPIStreamAdapter::PrepareTransfer() {
  if (!KeepsOwnPosition()) return true;
  return m_position >= 0 &&
         m_callbacks.pfSeek(m_callbacks.pHandle, static_cast<uint64_t>(m_position)) == kSeekSucceeded;
}

}  // namespace ZEB
