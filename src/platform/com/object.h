// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <new>

#include "quarnel/com/runtime.h"

namespace COM {

// The objects and the locks that keep the server loaded.
inline std::atomic<int> g_serverLocks;

// Answers QueryInterface with `self` if `isOffered`.
inline HRESULT Offer(IUnknown* self, bool isOffered, void** object) {
  if (!object) return E_POINTER;
  *object = isOffered ? self : nullptr;
  if (isOffered) self->AddRef();
  return isOffered ? S_OK : E_NOINTERFACE;
}

// An interface of an object that lives as long as the server.
template <class Interface>
class CStaticObject : public Interface {
 public:
  HRESULT QueryInterface(const GUID& iid, void** object) override {
    return Offer(this, iid == IUnknown::kIID || iid == Interface::kIID, object);
  }
  uint32_t AddRef() override { return ++g_serverLocks; }
  uint32_t Release() override { return --g_serverLocks; }
};

// Gives a class with one dual interface its identity and its lifetime, or leaves both to an outer object.
template <class Class>
class CComObject final : public IUnknown {
 public:
  explicit CComObject(IUnknown* outer) : m_content(outer ? *outer : *this) { ++g_serverLocks; }

  HRESULT QueryInterface(const GUID& iid, void** object) override {
    if (iid == IUnknown::kIID) return Offer(this, true, object);
    return Offer(&m_content, iid == IDispatch::kIID || iid == Class::kIID, object);
  }

  uint32_t AddRef() override { return ++m_references; }

  uint32_t Release() override {
    if (--m_references) return m_references;
    delete this;
    --g_serverLocks;
    return 0;
  }

 private:
  class CContent final : public Class {
   public:
    explicit CContent(IUnknown& identity) : m_identity(identity) {}
    HRESULT QueryInterface(const GUID& iid, void** object) override { return m_identity.QueryInterface(iid, object); }
    uint32_t AddRef() override { return m_identity.AddRef(); }
    uint32_t Release() override { return m_identity.Release(); }

   private:
    IUnknown& m_identity;
  };

  CContent m_content;
  uint32_t m_references = 1;
};

template <class Class>
class CClassFactory final : public CStaticObject<IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** object) override try {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer && iid != IUnknown::kIID) return CLASS_E_NOAGGREGATION;
    IUnknown* instance = new CComObject<Class>(outer);
    const HRESULT result = instance->QueryInterface(iid, object);
    instance->Release();
    return result;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }

  HRESULT LockServer(int32_t lock) override {
    g_serverLocks += lock ? 1 : -1;
    return S_OK;
  }
};

}  // namespace COM
