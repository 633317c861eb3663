/* SPDX-License-Identifier: Apache-2.0 */
#ifndef QUARNEL_COMPLIANCE_H
#define QUARNEL_COMPLIANCE_H

/* The upper byte is the PDF version; a lower byte other than 0 marks a PDF/A part and level. */
typedef enum TPDFCompliance
#ifdef __cplusplus
    : int
#endif
{ ePDFUnk = 0,
  ePDF10 = 0x1000,
  ePDF11 = 0x1100,
  ePDF12 = 0x1200,
  ePDF13 = 0x1300,
  ePDF14 = 0x1400,
  ePDF15 = 0x1500,
  ePDF16 = 0x1600,
  ePDF17 = 0x1700,
  ePDF20 = 0x2000,
  ePDFA1b = 0x1401,
  ePDFA1a = 0x1402,
  ePDFA2b = 0x1701,
  ePDFA2u = 0x1702,
  ePDFA2a = 0x1703,
  ePDFA3b = 0x1711,
  ePDFA3u = 0x1712,
  ePDFA3a = 0x1713 } TPDFCompliance;

#endif
