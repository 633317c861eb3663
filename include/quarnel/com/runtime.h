/* SPDX-License-Identifier: Apache-2.0 */
// What a COM server and its clients have in common, for a system that has no COM. Both link libquarnel_com.so, so that
// either can free what the other has allocated. There are no apartments, and nothing is marshalled.
#pragma once

#include <algorithm>
#include <cstdint>

#include "automation.h"
#include "constants.h"
#include "identifiers.h"

#pragma GCC visibility push(default)
namespace COM {

constexpr bool Failed(HRESULT result) { return static_cast<int32_t>(result) < 0; }

constexpr bool operator==(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 && std::ranges::equal(a.Data4, b.Data4);
}

struct IDispatch;

// Type descriptions are constant data of the server.

struct TMember {
  DISPID id;
  uint16_t kind;
  const char* name;
  // As they are declared.
  const char* parameters;
  bool isHidden;
  const char* help;
};

struct TEnumerator {
  const char* name;
  uint32_t value;
};

// An interface has members, an enumeration has enumerators, and a class has a default interface.
struct TType {
  const char* name;
  GUID guid;
  const char* help;
  const TMember* members;
  const TEnumerator* enumerators;
  uint32_t count;
  const GUID* defaultInterface;
};

struct TTypeLibrary {
  const char* name;
  GUID guid;
  const char* help;
  uint16_t majorVersion, minorVersion;
  uint32_t locale;
  const TType* types;
  uint32_t count;
};

// No interface has a virtual destructor: its methods fill the table of slots in their order, which C can rely on.

struct IUnknown {
  static constexpr GUID kIID QUARNEL_IID_IUnknown;

  virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
};

struct ITypeInfo : IUnknown {
  static constexpr GUID kIID QUARNEL_IID_ITypeInfo;

  virtual const TType* GetType() = 0;
  virtual const TTypeLibrary* GetLibrary() = 0;
};

struct IDispatch : IUnknown {
  static constexpr GUID kIID QUARNEL_IID_IDispatch;

  virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
  virtual HRESULT GetTypeInfo(uint32_t index, uint32_t locale, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(const GUID& reserved, const char16_t* const* names, uint32_t count, uint32_t locale,
                                DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, const GUID& reserved, uint32_t locale, uint16_t kinds, DISPPARAMS* arguments,
                         VARIANT* result, EXCEPINFO* exception, uint32_t* badArgument) = 0;
};

struct IClassFactory : IUnknown {
  static constexpr GUID kIID QUARNEL_IID_IClassFactory;

  virtual HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** object) = 0;
  virtual HRESULT LockServer(int32_t lock) = 0;
};

// Loads the registered server, which then stays loaded. Every server runs in the process, whatever the context.
extern "C" HRESULT CoCreateInstance(const GUID& clsid, IUnknown* outer, uint32_t context, const GUID& iid,
                                    void** object);

}  // namespace COM
#pragma GCC visibility pop
