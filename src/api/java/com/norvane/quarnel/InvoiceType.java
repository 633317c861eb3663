// SPDX-License-Identifier: Apache-2.0
package com.norvane.quarnel;

/** The kinds of electronic invoice, as bits. */
public final class InvoiceType {
  public static final int ePDFInvoiceZugferd1p0Basic = 0x1;
  public static final int ePDFInvoiceZugferd1p0Comfort = 0x2;
  public static final int ePDFInvoiceZugferd1p0Extended = 0x4;
  public static final int ePDFInvoiceZugferd2p0Minimum = 0x8;
  public static final int ePDFInvoiceZugferd2p0BasicWL = 0x10;
  public static final int ePDFInvoiceZugferd2p0Basic = 0x20;
  public static final int ePDFInvoiceZugferd2p0EN16931 = 0x40;
  public static final int ePDFInvoiceZugferd2p0Extended = 0x80;
  public static final int ePDFInvoiceFacturX1p0Minimum = 0x100;
  public static final int ePDFInvoiceFacturX1p0BasicWL = 0x200;
  public static final int ePDFInvoiceFacturX1p0Basic = 0x400;
  public static final int ePDFInvoiceFacturX1p0EN16931 = 0x800;
  public static final int ePDFInvoiceFacturX1p0Extended = 0x1000;
  public static final int ePDFInvoiceZugferd2p1Minimum = 0x2000;
  public static final int ePDFInvoiceZugferd2p1BasicWL = 0x4000;
  public static final int ePDFInvoiceZugferd2p1Basic = 0x8000;
  public static final int ePDFInvoiceZugferd2p1EN16931 = 0x10000;
  public static final int ePDFInvoiceZugferd2p1Extended = 0x20000;
  public static final int ePDFInvoiceZugferd2p1XRechnung = 0x40000;
  /** Every ZUGFeRD kind. */
  public static final int ePDFInvoiceZugferd = 0x7e0ff;
  /** Every Factur-X kind. */
  public static final int ePDFInvoiceFacturX = 0x1f00;

  private InvoiceType() {}
}
