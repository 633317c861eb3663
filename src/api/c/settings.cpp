// SPDX-License-Identifier: Apache-2.0
// The exports that read and write one plain setting each.

#include "api/c/handles.h"

using API::IsHandle;

// Generates the getters and setters of plain settings from a list, and adds by hand those that
// need a conversion or a call. Each function checks the handle first: with an unusable one,
// setters change nothing and getters return a fixed value. A converter that is reading a caller's
// stream counts as unusable too, so a callback cannot alter settings midway. The kind named in a
// list entry is pasted onto QUARNEL_C_TYPE_ to find the C type, so a new kind needs a line here.
#define QUARNEL_C_TYPE_Switch int32_t
#define QUARNEL_C_TYPE_Count uint32_t
#define QUARNEL_C_TYPE_Short uint32_t
#define QUARNEL_C_TYPE_Real float

// `field` is an expression on the converter.
#define QUARNEL_GETTER(Name, Type, field)                                     \
  Type QuarnelGet##Name(TQuarnelConverter* handle) {                          \
    return IsHandle(handle) ? static_cast<Type>(handle->converter.field) : 0; \
  }

#define QUARNEL_FIELD_SETTING(Name, Kind, field)                                  \
  QUARNEL_GETTER(Name, QUARNEL_C_TYPE_##Kind, field)                              \
  void QuarnelSet##Name(TQuarnelConverter* handle, QUARNEL_C_TYPE_##Kind value) { \
    if (IsHandle(handle)) handle->converter.field = value;                        \
  }

// The result tells whether the handle was usable, not whether the value made sense.
#define QUARNEL_CHECKED_SETTING(Name, Kind, field)                                   \
  QUARNEL_GETTER(Name, QUARNEL_C_TYPE_##Kind, field)                                 \
  int32_t QuarnelSet##Name(TQuarnelConverter* handle, QUARNEL_C_TYPE_##Kind value) { \
    if (IsHandle(handle)) handle->converter.field = value;                           \
    return IsHandle(handle);                                                         \
  }

// Expands to nothing, so entries of this sort in the list get no functions from it and need
// handwritten ones.
#define QUARNEL_OWN_SETTING(Name, Kind)

#include "api/settings.def"

// The last argument is pasted after handle->converter, so it may be a chain of calls: this one
// reads handle->converter.GetCompliance().code.
QUARNEL_GETTER(Compliance, uint32_t, GetCompliance().code)
QUARNEL_GETTER(ConversionErrors, uint32_t, GetConversionErrors())
QUARNEL_GETTER(Linearize, int32_t, GetLinearize())
QUARNEL_GETTER(RemoveSignatures, int32_t, GetSettings().GetRemoveSignatures())

void QuarnelSetCompliance(TQuarnelConverter* handle, uint32_t compliance) {
  if (IsHandle(handle)) handle->converter.GetSettings().compliance = static_cast<TPDFCompliance>(compliance);
}

void QuarnelSetLinearize(TQuarnelConverter* handle, int32_t on) {
  // Any number but 0 switches it on, so 2 and -1 mean the same as 1.
  if (IsHandle(handle)) handle->converter.SetLinearize(on != 0);
}

void QuarnelSetRemoveSignatures(TQuarnelConverter* handle, int32_t on) {
  if (IsHandle(handle)) handle->converter.GetSettings().SetRemoveSignatures(on != 0);
}

// Written out because its answer for an unusable handle is a named mode, where the macro would
// return 0.
uint32_t QuarnelGetOCRMode(TQuarnelConverter* handle) {
  return static_cast<uint32_t>(IsHandle(handle) ? handle->converter.GetOCRSettings().mode
                                                : PDF::TOCRMode::ImagesWithoutText);
}

void QuarnelSetOCRMode(TQuarnelConverter* handle, uint32_t mode) {
  if (IsHandle(handle)) handle->converter.GetOCRSettings().mode = static_cast<PDF::TOCRMode>(mode);
}
