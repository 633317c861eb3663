/* SPDX-License-Identifier: Apache-2.0 */
/* The plain types of COM and OLE Automation, and the functions over them, as C and C++ both see them: one layout, that
 * of 64-bit Windows, which callers rely on. C++ finds them in namespace COM, where HRESULT and VARIANT_BOOL are typed
 * enumerations of the same sizes and GUIDs compare with ==. A VARIANT that is value-initialised ({} in C++, VariantInit
 * in C) is empty. Include runtime.h from C++ and c_interfaces.h from C. */
#ifndef QUARNEL_COM_AUTOMATION_H
#define QUARNEL_COM_AUTOMATION_H

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#else
#include <stddef.h>
#include <stdint.h>
#include <uchar.h>
#endif

#ifdef __cplusplus
namespace COM {
extern "C" {
#define QUARNEL_COM_LAYOUT(condition) static_assert(condition, #condition)
#else
#define QUARNEL_COM_LAYOUT(condition) _Static_assert(condition, #condition)
#endif

/* Negative for a failure. */
#ifdef __cplusplus
enum HRESULT : uint32_t {
#define QUARNEL_COM_RESULT(name, value) name = (value),
#else
typedef int32_t HRESULT;
enum {
#define QUARNEL_COM_RESULT(name, value) name = (int32_t)(value##u),
#endif
#include "results.def"
#undef QUARNEL_COM_RESULT
};

typedef struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;

#ifdef __cplusplus
enum VARIANT_BOOL : int16_t {
#else
typedef int16_t VARIANT_BOOL;
enum {
#endif
  VARIANT_FALSE = 0,
  VARIANT_TRUE = -1
};

/* Days since 30 December 1899. The fraction is the time of day, whatever the sign. */
typedef double DATE;
/* Terminated text that is preceded by its length in bytes. */
typedef char16_t* BSTR;
typedef int32_t DISPID;
typedef uint16_t VARTYPE;

typedef struct IUnknown IUnknown;
/* An array of one dimension. */
typedef struct SAFEARRAY SAFEARRAY;

typedef struct VARIANT {
  VARTYPE vt;
  union {
    void* storage[2];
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
    struct VARIANT* pvarVal;
    void* byref;
  };
} VARIANT;

typedef struct SYSTEMTIME {
  uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
} SYSTEMTIME;

typedef struct DISPPARAMS {
  /* The last argument comes first. */
  VARIANT* rgvarg;
  DISPID* rgdispidNamedArgs;
  uint32_t cArgs;
  uint32_t cNamedArgs;
} DISPPARAMS;

/* What a member that failed tells: its code. The texts stay null. */
typedef struct EXCEPINFO {
  uint16_t wCode;
  uint16_t wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  uint32_t dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(struct EXCEPINFO* exception);
  HRESULT scode;
} EXCEPINFO;

/* The layouts of 64-bit Windows. */
QUARNEL_COM_LAYOUT(sizeof(HRESULT) == 4 && sizeof(VARIANT_BOOL) == 2);
QUARNEL_COM_LAYOUT(sizeof(GUID) == 16 && offsetof(GUID, Data4) == 8);
QUARNEL_COM_LAYOUT(sizeof(VARIANT) == 24 && offsetof(VARIANT, lVal) == 8 && offsetof(VARIANT, byref) == 8);
QUARNEL_COM_LAYOUT(sizeof(SYSTEMTIME) == 16 && offsetof(SYSTEMTIME, wMilliseconds) == 14);
QUARNEL_COM_LAYOUT(sizeof(DISPPARAMS) == 24 && offsetof(DISPPARAMS, cArgs) == 16 &&
                   offsetof(DISPPARAMS, cNamedArgs) == 20);
QUARNEL_COM_LAYOUT(sizeof(EXCEPINFO) == 64 && offsetof(EXCEPINFO, bstrSource) == 8 &&
                   offsetof(EXCEPINFO, dwHelpContext) == 32 && offsetof(EXCEPINFO, pfnDeferredFillIn) == 48 &&
                   offsetof(EXCEPINFO, scode) == 56);
#undef QUARNEL_COM_LAYOUT

#define QUARNEL_COM_API __attribute__((visibility("default")))

/* Null gives null. */
QUARNEL_COM_API BSTR SysAllocString(const char16_t* text);
QUARNEL_COM_API void SysFreeString(BSTR text);
QUARNEL_COM_API uint32_t SysStringLen(BSTR text);

/* For numbers and VARIANTs, all zero. Null if it cannot be made. */
QUARNEL_COM_API SAFEARRAY* SafeArrayCreateVector(VARTYPE type, int32_t lowerBound, uint32_t count);
QUARNEL_COM_API HRESULT SafeArrayDestroy(SAFEARRAY* array);
/* The array is locked until the access is given back. */
QUARNEL_COM_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
QUARNEL_COM_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
/* Dimensions count from 1. */
QUARNEL_COM_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, uint32_t dimension, int32_t* bound);
QUARNEL_COM_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, uint32_t dimension, int32_t* bound);

QUARNEL_COM_API void VariantInit(VARIANT* variant);
QUARNEL_COM_API HRESULT VariantClear(VARIANT* variant);
/* Converts between numbers and booleans. The target is cleared first, so it must hold a value. */
QUARNEL_COM_API HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, uint16_t flags, VARTYPE type);
/* Returns 0 for a date outside the years 100 to 9999. */
QUARNEL_COM_API int32_t VariantTimeToSystemTime(DATE date, SYSTEMTIME* time);

QUARNEL_COM_API HRESULT CLSIDFromProgID(const char16_t* name, GUID* clsid);

#ifdef __cplusplus
}  // extern "C"
}  // namespace COM
#endif

#endif
