// What a COM server and its clients have in common, for a system that has no COM. Both link libquarnel_com.so, so that
// either can free what the other has allocated. There are no apartments, and nothing is marshalled.
#pragma once

#include <array>
#include <cstdint>

#include "constants.h"
#include "identifiers.h"

#pragma GCC visibility push(default)
namespace COM {

enum HRESULT : uint32_t {
#define QUARNEL_COM_RESULT(name, value) name = value,
#include "results.def"
#undef QUARNEL_COM_RESULT
};

constexpr bool Failed(HRESULT result) { return static_cast<int32_t>(result) < 0; }

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  std::array<uint8_t, 8> Data4;

  bool operator==(const GUID&) const = default;
};

enum VARIANT_BOOL : int16_t { VARIANT_FALSE = 0, VARIANT_TRUE = -1 };

// Days since 30 December 1899. The fraction is the time of day, whatever the sign.
using DATE = double;
// Terminated text that is preceded by its length in bytes.
using BSTR = char16_t*;
using DISPID = int32_t;
using VARTYPE = uint16_t;

struct IUnknown;
struct IDispatch;
// An array of one dimension.
struct SAFEARRAY;

struct VARIANT {
  VARTYPE vt = VT_EMPTY;
  union {
    std::array<void*, 2> storage{};
    int8_t cVal;
    uint8_t bVal;
    int16_t iVal;
    int32_t lVal;
    int64_t llVal;
    float fltVal;
    double dblVal;
    DATE date;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IUnknown* punkVal;
    SAFEARRAY* parray;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    void* byref;
  };
};

struct SYSTEMTIME {
  uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

struct DISPPARAMS {
  // The last argument comes first.
  VARIANT* rgvarg;
  DISPID* rgdispidNamedArgs;
  uint32_t cArgs;
  uint32_t cNamedArgs;
};

// What a member that failed tells: its code. The texts stay null.
struct EXCEPINFO {
  uint16_t wCode;
  uint16_t wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  uint32_t dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO* exception);
  HRESULT scode;
};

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

extern "C" {

// Null gives null.
BSTR SysAllocString(const char16_t* text);
void SysFreeString(BSTR text);
uint32_t SysStringLen(BSTR text);

// For numbers and VARIANTs, all zero. Null if it cannot be made.
SAFEARRAY* SafeArrayCreateVector(VARTYPE type, int32_t lowerBound, uint32_t count);
HRESULT SafeArrayDestroy(SAFEARRAY* array);
// The array is locked until the access is given back.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
// Dimensions count from 1.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, uint32_t dimension, int32_t* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, uint32_t dimension, int32_t* bound);

void VariantInit(VARIANT* variant);
HRESULT VariantClear(VARIANT* variant);
// Converts between numbers and booleans.
HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, uint16_t flags, VARTYPE type);
// Returns 0 for a date outside the years 100 to 9999.
int32_t VariantTimeToSystemTime(DATE date, SYSTEMTIME* time);

HRESULT CLSIDFromProgID(const char16_t* name, GUID* clsid);
// Loads the registered server, which then stays loaded. Every server runs in the process, whatever the context.
HRESULT CoCreateInstance(const GUID& clsid, IUnknown* outer, uint32_t context, const GUID& iid, void** object);
}

}  // namespace COM
#pragma GCC visibility pop
