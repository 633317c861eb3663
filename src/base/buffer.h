// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "base/bytes.h"

namespace ZEB {

// Memory of the C heap, for blocks that pass to or from C. Alloc throws the out-of-memory error instead of failing.
[[nodiscard]] void* Alloc(size_t size);
void Free(void* block);

struct TFree {
  void operator()(void* block) const { Free(block); }
};
template <class T>
using THeapPtr = std::unique_ptr<T, TFree>;

// Scratch bytes that stay inside the object while they are few. It knows only its capacity, which beyond the inline
// size is a power of two. Bytes that it gains are zeros.
template <size_t kInlineSize>
class CSmallBuffer {
 public:
  static constexpr size_t GetCapacity(size_t size) {
    constexpr size_t kSmallestBlock = 32;
    if (size <= kInlineSize) return kInlineSize;
    return size > SIZE_MAX / 2 + 1 ? SIZE_MAX : std::bit_ceil(std::max(size, kSmallestBlock));
  }

  CSmallBuffer() = default;
  explicit CSmallBuffer(size_t size) { Reserve(size); }
  CSmallBuffer(const CSmallBuffer& other) : CSmallBuffer(other.m_capacity) {
    CopyBytes(other.GetBytes(), GetBytes().data());
  }
  CSmallBuffer(CSmallBuffer&& other) noexcept { Swap(other); }
  CSmallBuffer& operator=(CSmallBuffer other) noexcept {
    Swap(other);
    return *this;
  }

  size_t GetCapacity() const { return m_capacity; }
  std::span<uint8_t> GetBytes() { return {m_block ? m_block.get() : m_inline, m_capacity}; }
  std::span<const uint8_t> GetBytes() const { return {m_block ? m_block.get() : m_inline, m_capacity}; }

  // Makes at least size bytes available and keeps the content.
  void Reserve(size_t size) {
    if (size > m_capacity) Reallocate(GetCapacity(size));
  }

  // The same, and zeros everything after the first size bytes.
  enum class TShrink { No, Yes };
  void Resize(size_t size, TShrink shrink = TShrink::No) {
    if (size > m_capacity || (shrink == TShrink::Yes && GetCapacity(size) < m_capacity)) Reallocate(GetCapacity(size));
    std::ranges::fill(GetBytes().subspan(size), 0);
  }

  // Back to the inline bytes, all zero.
  void Reset() { *this = {}; }

 private:
  void Reallocate(size_t capacity) {
    CSmallBuffer target;
    if (capacity > kInlineSize) target.m_block.reset(static_cast<uint8_t*>(Alloc(capacity)));
    target.m_capacity = capacity;
    uint8_t* const kept = CopyBytes(GetBytes().first(std::min(capacity, m_capacity)), target.GetBytes().data());
    std::fill(kept, target.GetBytes().data() + capacity, 0);
    Swap(target);
  }

  void Swap(CSmallBuffer& other) noexcept {
    std::swap(m_inline, other.m_inline);
    std::swap(m_block, other.m_block);
    std::swap(m_capacity, other.m_capacity);
  }

  uint8_t m_inline[kInlineSize] = {};
  THeapPtr<uint8_t> m_block;
  size_t m_capacity = kInlineSize;
};

using CBuffer = CSmallBuffer<8>;
using CBuffer256 = CSmallBuffer<256>;

}  // namespace ZEB
