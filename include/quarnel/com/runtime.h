// What a COM server and its clients have in common, for a system that has no COM. Both link libquarnel_com.so, so that
// either can free what the other has allocated. There are no apartments, and nothing is marshalled.
#pragma once

#include <array>
#include <cstdint>

#pragma GCC visibility push(default)
namespace COM {

enum HRESULT : uint32_t {
  S_OK = 0,
  S_FALSE = 1,
  E_NOINTERFACE = 0x80004002,
  E_POINTER = 0x80004003,
  E_FAIL = 0x80004005,
  E_UNEXPECTED = 0x8000FFFF,
  DISP_E_MEMBERNOTFOUND = 0x80020003,
  DISP_E_TYPEMISMATCH = 0x80020005,
  DISP_E_UNKNOWNNAME = 0x80020006,
  DISP_E_NONAMEDARGS = 0x80020007,
  DISP_E_EXCEPTION = 0x80020009,
  DISP_E_OVERFLOW = 0x8002000A,
  DISP_E_BADINDEX = 0x8002000B,
  DISP_E_ARRAYISLOCKED = 0x8002000D,
  DISP_E_BADPARAMCOUNT = 0x8002000E,
  CLASS_E_NOAGGREGATION = 0x80040110,
  CLASS_E_CLASSNOTAVAILABLE = 0x80040111,
  REGDB_E_WRITEREGDB = 0x80040151,
  REGDB_E_CLASSNOTREG = 0x80040154,
  CO_E_CLASSSTRING = 0x800401F3,
  CO_E_DLLNOTFOUND = 0x800401F8,
  E_OUTOFMEMORY = 0x8007000E,
  E_INVALIDARG = 0x80070057,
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

constexpr VARTYPE VT_EMPTY = 0, VT_I2 = 2, VT_I4 = 3, VT_R4 = 4, VT_R8 = 5, VT_DATE = 7, VT_BSTR = 8, VT_DISPATCH = 9,
                  VT_BOOL = 11, VT_VARIANT = 12, VT_UNKNOWN = 13, VT_I1 = 16, VT_UI1 = 17, VT_I8 = 20, VT_INT = 22,
                  VT_ARRAY = 0x2000, VT_BYREF = 0x4000;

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

constexpr uint16_t DISPATCH_METHOD = 1, DISPATCH_PROPERTYGET = 2, DISPATCH_PROPERTYPUT = 4;
constexpr DISPID DISPID_UNKNOWN = -1, DISPID_PROPERTYPUT = -3;

struct DISPPARAMS {
  // The last argument comes first.
  VARIANT* rgvarg;
  DISPID* rgdispidNamedArgs;
  uint32_t cArgs;
  uint32_t cNamedArgs;
};

struct EXCEPINFO {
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
  static constexpr GUID kIID{0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
};

struct ITypeInfo : IUnknown {
  static constexpr GUID kIID{0x20401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  virtual const TType* GetType() = 0;
  virtual const TTypeLibrary* GetLibrary() = 0;
};

struct IDispatch : IUnknown {
  static constexpr GUID kIID{0x20400, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
  virtual HRESULT GetTypeInfo(uint32_t index, uint32_t locale, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(const GUID& reserved, const char16_t* const* names, uint32_t count, uint32_t locale,
                                DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, const GUID& reserved, uint32_t locale, uint16_t kinds, DISPPARAMS* arguments,
                         VARIANT* result, EXCEPINFO* exception, uint32_t* badArgument) = 0;
};

struct IClassFactory : IUnknown {
  static constexpr GUID kIID{1, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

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
