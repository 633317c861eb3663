// SPDX-License-Identifier: Apache-2.0
package com.norvane.quarnel;

/** The categories of what a conversion can lose, as bits. */
public final class ConversionError {
  /** The output may look different. */
  public static final int ePDFConversionErrorVisualDiff = 0x4;
  /** Colorants of one name were unified. */
  public static final int ePDFConversionErrorColorants = 0x8;
  /** Optional content groups were removed. */
  public static final int ePDFConversionErrorOCGRemoved = 0x10;
  /** Transparency was removed. */
  public static final int ePDFConversionErrorTranspRemoved = 0x20;
  /** Embedded files were removed. */
  public static final int ePDFConversionErrorEFRemoved = 0x40;
  /** Metadata that could not be repaired was removed. */
  public static final int ePDFConversionErrorXMPRemoved = 0x80;
  /** The signatures of the input were removed. */
  public static final int ePDFConversionErrorDocSigned = 0x200;
  /** The input is corrupt. */
  public static final int ePDFConversionErrorCorrupt = 0x1000;
  /** A font was substituted. */
  public static final int ePDFConversionErrorFontSubst = 0x4000;
  /** Interactive elements were removed. */
  public static final int ePDFConversionErrorActionRemoved = 0x8000;
  /** The logical structure was removed. */
  public static final int ePDFConversionErrorStructureRemoved = 0x10000;

  private ConversionError() {}
}
