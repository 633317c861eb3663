/* SPDX-License-Identifier: Apache-2.0 */
/* The variant types, the kinds of calls and the special dispatch identifiers, for C and C++. */
#ifndef QUARNEL_COM_CONSTANTS_H
#define QUARNEL_COM_CONSTANTS_H

#ifdef __cplusplus
namespace COM {
#endif

enum {
  VT_EMPTY = 0,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_I8 = 20,
  VT_INT = 22,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000
};

enum { DISPATCH_METHOD = 1, DISPATCH_PROPERTYGET = 2, DISPATCH_PROPERTYPUT = 4 };
enum { DISPID_UNKNOWN = -1, DISPID_PROPERTYPUT = -3 };

#ifdef __cplusplus
}  // namespace COM
#endif

#endif
