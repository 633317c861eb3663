// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Passwords, PINs and keys are overwritten as soon as their holder ends or lets them go, so that freed or reused memory
// does not keep them.
namespace ZEB {

// Overwrites memory in a way that the compiler does not leave out.
void WipeMemory(void* data, size_t size);

// Overwrites the whole storage of a string or vector, also what lies beyond its end, and empties it.
template <class Value>
void Wipe(Value& value) {
  value.resize(value.capacity());
  WipeMemory(value.data(), value.size() * sizeof(*value.data()));
  value.clear();
}

// Storage that is overwritten before it is given back, so that a vector of it leaves nothing behind when it grows or
// ends. A string keeps short values within itself, where this does not reach: it is held in a CSecret.
template <class T>
struct CWipingAllocator {
  using value_type = T;

  CWipingAllocator() = default;
  template <class Other>
  CWipingAllocator(const CWipingAllocator<Other>&) {}

  T* allocate(size_t count) { return std::allocator<T>().allocate(count); }
  void deallocate(T* data, size_t count) {
    WipeMemory(data, count * sizeof(T));
    std::allocator<T>().deallocate(data, count);
  }
  template <class Other>
  bool operator==(const CWipingAllocator<Other>&) const {
    return true;
  }
};

// The bytes of a key.
using CSecretBytes = std::vector<uint8_t, CWipingAllocator<uint8_t>>;

// A string or vector that holds a secret, overwritten when it ends or takes another value. A value that it takes over
// is overwritten where it was; one that it copies stays the caller's.
template <class Value>
class CSecret {
 public:
  CSecret() = default;
  CSecret(Value&& value) : m_value(std::move(value)) { Wipe(value); }
  template <class Source>
  requires std::constructible_from<Value, const Source&> &&(!std::same_as<Source, CSecret>)CSecret(const Source& source)
      : m_value(source) {}
  CSecret(const CSecret& other) : m_value(other.m_value) {}
  CSecret(CSecret&& other) noexcept : m_value(std::move(other.m_value)) { Wipe(other.m_value); }
  CSecret& operator=(const CSecret& other) {
    if (this != &other) Assign(Value(other.m_value));
    return *this;
  }
  CSecret& operator=(CSecret&& other) noexcept {
    if (this != &other) Assign(std::move(other.m_value));
    Wipe(other.m_value);
    return *this;
  }
  ~CSecret() { Wipe(m_value); }

  const Value& Get() const { return m_value; }
  bool IsEmpty() const { return m_value.empty(); }
  bool operator==(const CSecret& other) const { return m_value == other.m_value; }

 private:
  void Assign(Value&& value) {
    Wipe(m_value);
    m_value = std::move(value);
    Wipe(value);
  }

  Value m_value;
};

}  // namespace ZEB
