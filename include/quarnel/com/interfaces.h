// The COM classes "QuarnelAPI.Quarnel" and "QuarnelAPI.PdfSignature". Each member does what the C function of that name
// does. A conversion that fails still gives S_OK; ErrorCode and ErrorMessage say why.
#pragma once

#include "../compliance.h"
#include "../conversion_error.h"
#include "../invoice_type.h"
#include "runtime.h"

#define QUARNEL_COM_METHOD(Name) Name
#define QUARNEL_COM_PROPERTYGET(Name) get_##Name
#define QUARNEL_COM_PROPERTYPUT(Name) put_##Name

#pragma GCC visibility push(default)
namespace COM {

constexpr GUID LIBID_QuarnelAPILib{0x608363E4, 0xFCB7, 0x4EFF, {0x93, 0x95, 0xCD, 0x7D, 0x37, 0x31, 0x47, 0xFB}};
constexpr GUID CLSID_PdfSignature{0xE8ABF29E, 0x18BC, 0x4B3E, {0xB8, 0xDD, 0x5C, 0x33, 0xBE, 0xED, 0x25, 0x63}};
constexpr GUID CLSID_QuarnelAPI{0xB555C384, 0x67B8, 0x473E, {0x8F, 0x19, 0x36, 0xF9, 0x5C, 0x5B, 0xF6, 0x64}};

// A value of an enumeration travels as 32 bits.
template <class>
using Enum = int32_t;
// The codes of error_codes.h.
enum class TPDFErrorCode : uint32_t;

#define QUARNEL_COM_MEMBER(id, Kind, Name, isHidden, help, ...) \
  virtual HRESULT QUARNEL_COM_##Kind(Name)(__VA_ARGS__) = 0;

struct IPdfSignature : IDispatch {
  static constexpr GUID kIID{0xD13A4A8B, 0x3258, 0x47EF, {0x8B, 0x02, 0x29, 0x22, 0xA8, 0xE1, 0x0D, 0x0F}};
#include "signature_members.def"
};

struct IQuarnel : IDispatch {
  static constexpr GUID kIID{0x393C904E, 0x0B9C, 0x4D9B, {0x94, 0xC1, 0x18, 0xC2, 0x61, 0x0F, 0xA4, 0x42}};
#include "converter_members.def"
};

#undef QUARNEL_COM_MEMBER

}  // namespace COM
#pragma GCC visibility pop
