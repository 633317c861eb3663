/* SPDX-License-Identifier: Apache-2.0 */
/* The GUIDs of the type library, its interfaces and classes, and of the standard interfaces, as initialisers that C
 * and C++ share. They never change. */
#ifndef QUARNEL_COM_IDENTIFIERS_H
#define QUARNEL_COM_IDENTIFIERS_H

/* The initialiser of one GUID: its first three fields, then its eight bytes. */
#define QUARNEL_GUID(data1, data2, data3, ...) \
  {                                            \
    data1, data2, data3, { __VA_ARGS__ }       \
  }

#define QUARNEL_LIBID_QuarnelAPILib \
  QUARNEL_GUID(0x608363E4, 0xFCB7, 0x4EFF, 0x93, 0x95, 0xCD, 0x7D, 0x37, 0x31, 0x47, 0xFB)
#define QUARNEL_CLSID_PdfSignature \
  QUARNEL_GUID(0xE8ABF29E, 0x18BC, 0x4B3E, 0xB8, 0xDD, 0x5C, 0x33, 0xBE, 0xED, 0x25, 0x63)
#define QUARNEL_CLSID_QuarnelAPI \
  QUARNEL_GUID(0xB555C384, 0x67B8, 0x473E, 0x8F, 0x19, 0x36, 0xF9, 0x5C, 0x5B, 0xF6, 0x64)
#define QUARNEL_IID_IPdfSignature \
  QUARNEL_GUID(0xD13A4A8B, 0x3258, 0x47EF, 0x8B, 0x02, 0x29, 0x22, 0xA8, 0xE1, 0x0D, 0x0F)
#define QUARNEL_IID_IQuarnel QUARNEL_GUID(0x393C904E, 0x0B9C, 0x4D9B, 0x94, 0xC1, 0x18, 0xC2, 0x61, 0x0F, 0xA4, 0x42)

#define QUARNEL_IID_IUnknown QUARNEL_GUID(0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
#define QUARNEL_IID_IClassFactory QUARNEL_GUID(1, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
#define QUARNEL_IID_IDispatch QUARNEL_GUID(0x20400, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
#define QUARNEL_IID_ITypeInfo QUARNEL_GUID(0x20401, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)

#endif
