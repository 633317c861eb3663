/* SPDX-License-Identifier: Apache-2.0 */
#ifndef QUARNEL_CONVERSION_ERROR_H
#define QUARNEL_CONVERSION_ERROR_H

/* The kinds of loss that a conversion can cause. Values may be combined. */
typedef enum TPDFConversionError
#ifdef __cplusplus
    : int
#endif
{ ePDFConversionErrorNone = 0,
  ePDFConversionErrorVisualDiff = 0x4,           /* The output may look different. */
  ePDFConversionErrorColorants = 0x8,            /* Colorants of one name were unified. */
  ePDFConversionErrorOCGRemoved = 0x10,          /* Optional content groups were removed. */
  ePDFConversionErrorTranspRemoved = 0x20,       /* Transparency was removed. */
  ePDFConversionErrorEFRemoved = 0x40,           /* Embedded files were removed. */
  ePDFConversionErrorXMPRemoved = 0x80,          /* Metadata that could not be repaired was removed. */
  ePDFConversionErrorDocSigned = 0x200,          /* The signatures of the input were removed. */
  ePDFConversionErrorCorrupt = 0x1000,           /* The input is corrupt. */
  ePDFConversionErrorFontSubst = 0x4000,         /* A font was substituted. */
  ePDFConversionErrorActionRemoved = 0x8000,     /* Interactive elements were removed. */
  ePDFConversionErrorStructureRemoved = 0x10000, /* The logical structure was removed. */
  ePDFConversionErrorReserved = 0x2D03 } TPDFConversionError;

#endif
