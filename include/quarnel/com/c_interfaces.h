/* SPDX-License-Identifier: Apache-2.0 */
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

#include "../compliance.h"
#include "../conversion_error.h"
#include "../invoice_type.h"
#include "automation.h"
#include "constants.h"
#include "identifiers.h"
#include "member_names.h"

#define QUARNEL_COM_FAILED(result) ((result) < 0)

/* A code of error_codes.h. */
typedef uint32_t TPDFErrorCode;

typedef struct IDispatch IDispatch;
typedef struct IClassFactory IClassFactory;
typedef struct ITypeInfo ITypeInfo;
typedef struct IPdfSignature IPdfSignature;
typedef struct IQuarnel IQuarnel;

/* NOLINTBEGIN(bugprone-macro-parentheses): Self is a type */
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
/* NOLINTEND(bugprone-macro-parentheses) */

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

/* Loads the registered server, which then stays loaded. Every server runs in the process, whatever the context. */
QUARNEL_COM_API HRESULT CoCreateInstance(const GUID* clsid, IUnknown* outer, uint32_t context, const GUID* iid,
                                         void** object);

#endif
