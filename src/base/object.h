// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define QUARNEL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUARNEL_THREAD_SANITIZER 1
#endif
#endif

#ifdef QUARNEL_THREAD_SANITIZER
extern "C" void __tsan_read4(void* address);
extern "C" void __tsan_write4(void* address);
#endif

namespace ZEB {

// An object that lives as long as someone refers to it. Interfaces inherit it virtually, so that a class which combines
// several of them still has one count.
class IObject {
 public:
  virtual void AddRef() const = 0;
  virtual void Release() const = 0;

  // Whether the object is usable: a stream that opened, a library that loaded.
  virtual bool IsValid() const = 0;

 protected:
  ~IObject() = default;
};

// The base of shared objects that one thread uses at a time. Made by MakeObject, held in a CObjectPtr.
class CObject : public virtual IObject {
 public:
  CObject() = default;
  // A copy is a new object: it does not inherit the references to its source.
  CObject(const CObject& other) : m_sharing(other.m_sharing) {}
  CObject& operator=(const CObject&) { return *this; }
  virtual ~CObject();

  void AddRef() const final { ChangeRefCount(1); }
  void Release() const final {
    if (const int32_t count = ChangeRefCount(-1); count <= 0) OnUnreferenced(count);
  }
  // False, and traced, for a class that has no check of its own.
  bool IsValid() const override;

  int32_t GetRefCount() const { return m_refCount.load(std::memory_order_relaxed); }

 protected:
  enum class TSharing : uint8_t { OneThread, ManyThreads };
  explicit CObject(TSharing sharing) : m_sharing(sharing) {}

  // A Release without its AddRef, which has left the count at `count`. Traced; the object stays.
  virtual void OnReleaseUnderflow(int32_t count) const;
  // Takes back the step of such a Release.
  void RestoreRefCount() const { ChangeRefCount(1); }

 private:
  int32_t ChangeRefCount(int32_t change) const {
    if (m_sharing == TSharing::ManyThreads) [[unlikely]] {
      return m_refCount.fetch_add(change, std::memory_order_acq_rel) + change;
    }
#ifdef QUARNEL_THREAD_SANITIZER
    // The count of an object for one thread is a plain integer: ThreadSanitizer is told so, and reports the object
    // that two threads refer to at once.
    __tsan_read4(&m_refCount);
    __tsan_write4(&m_refCount);
#endif
    const int32_t count = GetRefCount() + change;
    m_refCount.store(count, std::memory_order_relaxed);
    return count;
  }
  void OnUnreferenced(int32_t count) const;

  mutable std::atomic<int32_t> m_refCount = 0;
  TSharing m_sharing = TSharing::OneThread;
};

// A shared object whose references may be taken and dropped on any thread.
class CThreadSafeObject : public CObject {
 public:
  CThreadSafeObject() : CObject(TSharing::ManyThreads) {}
};

// No object lies in the first page of memory: such a pointer or handle counts as empty.
inline bool IsObjectAddress(const void* address) {
  constexpr uintptr_t kFirstObjectAddress = 4096;
  return reinterpret_cast<uintptr_t>(address) >= kFirstObjectAddress;
}

// Holds one reference to a shared object, or nothing.
template <class T>
class CObjectPtr {
 public:
  constexpr CObjectPtr() = default;
  constexpr CObjectPtr(std::nullptr_t) {}
  CObjectPtr(T* object) : m_object(IsObjectAddress(object) ? object : nullptr) {
    if (m_object) m_object->AddRef();
  }
  CObjectPtr(const CObjectPtr& other) : m_object(other.m_object) {
    if (m_object) m_object->AddRef();
  }
  CObjectPtr(CObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}

  template <class U>
  requires std::convertible_to<U*, T*> CObjectPtr(const CObjectPtr<U>& other) : CObjectPtr(other.Get()) {}
  template <class U>
  requires std::convertible_to<U*, T*> CObjectPtr(CObjectPtr<U>&& other)
  noexcept : m_object(std::exchange(other.m_object, nullptr)) {}

  ~CObjectPtr() { Release(); }

  // The old object goes last, so it may be the one that keeps the new object alive.
  CObjectPtr& operator=(CObjectPtr other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }

  // Drops the reference and leaves the pointer empty.
  void Release() {
    if (T* object = std::exchange(m_object, nullptr)) object->Release();
  }

  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  explicit operator bool() const { return m_object != nullptr; }

  template <class U>
  bool operator==(const CObjectPtr<U>& other) const {
    return m_object == other.Get();
  }
  bool operator==(const T* object) const { return m_object == object; }
  bool operator<(const CObjectPtr& other) const { return std::less<T*>()(m_object, other.m_object); }

 private:
  template <class U>
  friend class CObjectPtr;

  T* m_object = nullptr;
};

template <class T, class... Args>
CObjectPtr<T> MakeObject(Args&&... args) {
  return CObjectPtr<T>(new T(std::forward<Args>(args)...));
}

// Empty when the object is not a T.
template <class T, class U>
CObjectPtr<T> DynamicCast(const CObjectPtr<U>& object) {
  return dynamic_cast<T*>(object.Get());
}

}  // namespace ZEB

template <class T>
struct std::hash<ZEB::CObjectPtr<T>> {
  size_t operator()(const ZEB::CObjectPtr<T>& object) const noexcept { return std::hash<T*>()(object.Get()); }
};
