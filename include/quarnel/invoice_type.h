/* SPDX-License-Identifier: Apache-2.0 */
#ifndef QUARNEL_INVOICE_TYPE_H
#define QUARNEL_INVOICE_TYPE_H

/* One bit for each standard, version and profile of an electronic invoice. Values may be combined. */
typedef enum TPDFInvoiceType
#ifdef __cplusplus
    : int
#endif
{ ePDFInvoiceZugferd = 0x7e0ff, /* Every ZUGFeRD kind. */
  ePDFInvoiceFacturX = 0x1f00,  /* Every Factur-X kind. */
  ePDFInvoiceZugferd1p0Basic = 0x1,
  ePDFInvoiceZugferd1p0Comfort = 0x2,
  ePDFInvoiceZugferd1p0Extended = 0x4,
  ePDFInvoiceZugferd2p0Minimum = 0x8,
  ePDFInvoiceZugferd2p0BasicWL = 0x10,
  ePDFInvoiceZugferd2p0Basic = 0x20,
  ePDFInvoiceZugferd2p0EN16931 = 0x40,
  ePDFInvoiceZugferd2p0Extended = 0x80,
  ePDFInvoiceFacturX1p0Minimum = 0x100,
  ePDFInvoiceFacturX1p0BasicWL = 0x200,
  ePDFInvoiceFacturX1p0Basic = 0x400,
  ePDFInvoiceFacturX1p0EN16931 = 0x800,
  ePDFInvoiceFacturX1p0Extended = 0x1000,
  ePDFInvoiceZugferd2p1Minimum = 0x2000,
  ePDFInvoiceZugferd2p1BasicWL = 0x4000,
  ePDFInvoiceZugferd2p1Basic = 0x8000,
  ePDFInvoiceZugferd2p1EN16931 = 0x10000,
  ePDFInvoiceZugferd2p1Extended = 0x20000,
  ePDFInvoiceZugferd2p1XRechnung = 0x40000 } TPDFInvoiceType;

#endif
