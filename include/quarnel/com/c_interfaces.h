/* The COM classes "QuarnelAPI.Quarnel" and "QuarnelAPI.PdfSignature" for C: the interfaces of interfaces.h as structs
 * that point to their tables of slots, in the same order. A member is called as object->lpVtbl->Member(object, ...).
 * Link libquarnel_com.so, as C++ clients do.
 *
 *   IQuarnel* converter = NULL;
 *   const GUID iid = QUARNEL_IID_IQuarnel;
 *   GUID clsid;
 *   if (CLSIDFromProgID(u"QuarnelAPI.Quarnel", &clsid) == S_OK &&
 *       CoCreateInstance(&clsid, NULL, 0, &iid, (void**)&converter) == S_OK) {
 *     converter->lpVtbl->put_Compliance(converter, ePDFA2b);
 *     converter->lpVtbl->Release(converter);
 *   }
 */
#ifndef QUARNEL_COM_C_INTERFACES_H
#define QUARNEL_COM_C_INTERFACES_H

#ifdef __cplusplus
#error "C++ includes quarnel/com/interfaces.h"
#endif

#include <stdint.h>
#include <uchar.h>

#include "../compliance.h"
#include "../conversion_error.h"
#include "../invoice_type.h"
#include "constants.h"
#include "identifiers.h"
#include "member_names.h"

/* Negative for a failure. */
typedef int32_t HRESULT;
enum {
#define QUARNEL_COM_RESULT(name, value) name = (int32_t)(value##u),
#include "results.def"
#undef QUARNEL_COM_RESULT
};
#define QUARNEL_COM_FAILED(result) ((result) < 0)

typedef struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;

typedef int16_t VARIANT_BOOL;
enum { VARIANT_FALSE = 0, VARIANT_TRUE = -1 };

/* Days since 30 December 1899. The fraction is the time of day, whatever the sign. */
typedef double DATE;
/* Terminated text that is preceded by its length in bytes. */
typedef char16_t* BSTR;
typedef int32_t DISPID;
typedef uint16_t VARTYPE;
/* A code of error_codes.h. */
typedef uint32_t TPDFErrorCode;

typedef struct IUnknown IUnknown;
typedef struct IDispatch IDispatch;
typedef struct IClassFactory IClassFactory;
typedef struct ITypeInfo ITypeInfo;
typedef struct IPdfSignature IPdfSignature;
typedef struct IQuarnel IQuarnel;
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

#define QUARNEL_COM_UNKNOWN_SLOTS(Self)                                   \
  HRESULT (*QueryInterface)(Self * self, const GUID* iid, void** object); \
  uint32_t (*AddRef)(Self * self);                                        \
  uint32_t (*Release)(Self * self);

/* clang-format off */
#define QUARNEL_COM_DISPATCH_SLOTS(Self)                                                                     \
  QUARNEL_COM_UNKNOWN_SLOTS(Self)                                                                            \
  HRESULT (*GetTypeInfoCount)(Self* self, uint32_t* count);                                                  \
  HRESULT (*GetTypeInfo)(Self* self, uint32_t index, uint32_t locale, ITypeInfo** info);                     \
  HRESULT (*GetIDsOfNames)(Self* self, const GUID* reserved, const char16_t* const* names, uint32_t count,    \
                           uint32_t locale, DISPID* ids);                                                    \
  HRESULT (*Invoke)(Self* self, DISPID id, const GUID* reserved, uint32_t locale, uint16_t kinds,             \
                    DISPPARAMS* arguments, VARIANT* result, EXCEPINFO* exception, uint32_t* badArgument);
/* clang-format on */

struct IUnknown {
  const struct IUnknownSlots { QUARNEL_COM_UNKNOWN_SLOTS(IUnknown) } * lpVtbl;
};

struct IDispatch {
  const struct IDispatchSlots { QUARNEL_COM_DISPATCH_SLOTS(IDispatch) } * lpVtbl;
};

struct IClassFactory {
  const struct IClassFactorySlots {
    QUARNEL_COM_UNKNOWN_SLOTS(IClassFactory)
    HRESULT (*CreateInstance)(IClassFactory* self, IUnknown* outer, const GUID* iid, void** object);
    HRESULT (*LockServer)(IClassFactory* self, int32_t lock);
  } * lpVtbl;
};

#define QUARNEL_COM_MEMBER(id, Kind, Name, isHidden, help, ...) \
  HRESULT (*QUARNEL_COM_##Kind(Name))(QUARNEL_COM_SELF * self, __VA_ARGS__);
#define QUARNEL_COM_BARE_MEMBER(id, Kind, Name, isHidden, help) \
  HRESULT (*QUARNEL_COM_##Kind(Name))(QUARNEL_COM_SELF * self);

#define QUARNEL_COM_SELF IPdfSignature
struct IPdfSignature {
  const struct IPdfSignatureSlots {
    QUARNEL_COM_DISPATCH_SLOTS(IPdfSignature)
#include "signature_members.def"
  } * lpVtbl;
};
#undef QUARNEL_COM_SELF

#define QUARNEL_COM_SELF IQuarnel
struct IQuarnel {
  const struct IQuarnelSlots {
    QUARNEL_COM_DISPATCH_SLOTS(IQuarnel)
#include "converter_members.def"
  } * lpVtbl;
};
#undef QUARNEL_COM_SELF

#undef QUARNEL_COM_MEMBER
#undef QUARNEL_COM_BARE_MEMBER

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
/* Converts between numbers and booleans. */
QUARNEL_COM_API HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, uint16_t flags, VARTYPE type);
/* Returns 0 for a date outside the years 100 to 9999. */
QUARNEL_COM_API int32_t VariantTimeToSystemTime(DATE date, SYSTEMTIME* time);

QUARNEL_COM_API HRESULT CLSIDFromProgID(const char16_t* name, GUID* clsid);
/* Loads the registered server, which then stays loaded. Every server runs in the process, whatever the context. */
QUARNEL_COM_API HRESULT CoCreateInstance(const GUID* clsid, IUnknown* outer, uint32_t context, const GUID* iid,
                                         void** object);

#endif
