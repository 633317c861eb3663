/* SPDX-License-Identifier: Apache-2.0 */
// The COM classes "QuarnelAPI.Quarnel" and "QuarnelAPI.PdfSignature". Each member does what the C function of that name
// does. A conversion that fails still gives S_OK; ErrorCode and ErrorMessage say why.
#pragma once

#include "../compliance.h"
#include "../conversion_error.h"
#include "../invoice_type.h"
#include "member_names.h"
#include "runtime.h"

#pragma GCC visibility push(default)
namespace COM {

constexpr GUID LIBID_QuarnelAPILib QUARNEL_LIBID_QuarnelAPILib;
constexpr GUID CLSID_PdfSignature QUARNEL_CLSID_PdfSignature;
constexpr GUID CLSID_QuarnelAPI QUARNEL_CLSID_QuarnelAPI;

// The codes of error_codes.h.
enum class TPDFErrorCode : uint32_t;

#define QUARNEL_COM_MEMBER(id, Kind, Name, isHidden, help, ...) \
  virtual HRESULT QUARNEL_COM_##Kind(Name)(__VA_ARGS__) = 0;
#define QUARNEL_COM_BARE_MEMBER(id, Kind, Name, isHidden, help) virtual HRESULT QUARNEL_COM_##Kind(Name)() = 0;

struct IPdfSignature : IDispatch {
  static constexpr GUID kIID QUARNEL_IID_IPdfSignature;
#include "signature_members.def"
};

struct IQuarnel : IDispatch {
  static constexpr GUID kIID QUARNEL_IID_IQuarnel;
#include "converter_members.def"
};

#undef QUARNEL_COM_MEMBER
#undef QUARNEL_COM_BARE_MEMBER

}  // namespace COM
#pragma GCC visibility pop
