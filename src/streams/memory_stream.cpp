// SPDX-License-Identifier: Apache-2.0
#include "streams/memory_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/bytes.h"
#include "base/checked_size.h"
#include "base/error.h"

namespace ZEB {
namespace {

constexpr size_t kMinCapacity = 256;

}  // namespace

CMemoryStream::CMemoryStream(size_t initialSize) : m_content(std::make_shared<SContent>()) {
  if (initialSize <= kMaxAllocation) Reserve(initialSize);
}

CMemoryStream::CMemoryStream(std::span<const uint8_t> data) : CMemoryStream() {
  if (CMemoryStream::Write(data) != data.size()) GetOutOfMemoryError().Throw();
  m_position = 0;
}

CMemoryStream::CMemoryStream(std::string_view data) : CMemoryStream(AsBytes(data)) {}

int64_t CMemoryStream::Find(std::span<const uint8_t> pattern) const { return Find(AsText(pattern)); }

int64_t CMemoryStream::Find(std::string_view pattern) const {
  const size_t offset = pattern.empty() ? std::string_view::npos : AsText(GetBytes()).find(pattern);
  return offset == std::string_view::npos ? -1 : static_cast<int64_t>(offset);
}

bool CMemoryStream::Seek(int64_t position) {
  const auto target = static_cast<size_t>(ResolvePosition(position, GetLength()));
  if (target > m_content->size) {
    if (!Reserve(target)) return false;
    std::memset(m_content->bytes.get() + m_content->size, 0, target - m_content->size);
    m_content->size = target;
  }
  m_position = target;
  return true;
}

size_t CMemoryStream::OnRead(std::span<uint8_t> buffer) {
  const size_t count = std::min(buffer.size(), m_content->size - m_position);
  CopyBytes(GetBytes().subspan(m_position, count), buffer.data());
  m_position += count;
  return count;
}

size_t CMemoryStream::Write(std::span<const uint8_t> data) {
  if (data.empty()) return 0;
  // Content beyond the allocation cap is not asked of the system: it fails as data too large to hold.
  const std::optional<uint64_t> end = CheckedAdd(m_position, data.size());
  if (!end || *end > kMaxAllocation) {
    m_content->writeFailed = true;
    return 0;
  }
  std::shared_ptr<uint8_t[]> outgrown;  // `data` may lie in it.
  if (*end > m_content->capacity) {
    outgrown = m_content->bytes;
    if (!Reserve(*end)) {
      // Room within the allocation cap that the system refuses is no fault of the data, and a writer that does not
      // look back would keep what came before as if it were whole.
      m_content->writeFailed = true;
      m_content->ranOutOfMemory = true;
      GetOutOfMemoryError().Throw();
    }
  }
  std::memmove(m_content->bytes.get() + m_position, data.data(), data.size());
  m_position = *end;
  m_content->size = std::max<size_t>(m_content->size, *end);
  return data.size();
}

CStreamPtr CMemoryStream::Duplicate() { return MakeObject<CDupMemoryStream>(*this); }

// Room to grow into is a saving, not a need: where the system refuses it, the stream takes a quarter more than it
// held, so that the writes that follow still seldom copy the content, and failing that just what it needs.
std::array<size_t, 3> CMemoryStream::GetGrowthSteps(size_t size, size_t capacity) {
  std::array<size_t, 3> steps{};
  if (size > kMaxAllocation) return steps;
  const auto withinCap = [](uint64_t room) { return static_cast<size_t>(std::min(room, kMaxAllocation)); };
  const uint64_t held = capacity;
  size_t count = 0;
  for (const size_t step :
       {std::max({size, withinCap(2 * held), kMinCapacity}), std::max(size, withinCap(held + held / 4)), size}) {
    if (count == 0 || step < steps[count - 1]) steps[count++] = step;
  }
  return steps;
}

bool CMemoryStream::Reserve(size_t size) {
  if (size <= m_content->capacity) return true;
  uint8_t* block = nullptr;
  size_t capacity = 0;
  for (const size_t step : GetGrowthSteps(size, m_content->capacity)) {
    if (step == 0) break;
    // Only what is written costs memory: the room beyond the content is neither cleared nor touched.
    block = static_cast<uint8_t*>(std::malloc(step));
    capacity = step;
    if (block) break;
  }
  if (!block) return false;
  std::shared_ptr<uint8_t[]> bytes(block, std::free);
  CopyBytes(GetBytes(), bytes.get());
  m_content->bytes = std::move(bytes);
  m_content->capacity = capacity;
  return true;
}

}  // namespace ZEB
