// SPDX-License-Identifier: Apache-2.0
package com.norvane.quarnel;

/** The levels of PDF/A. */
public final class Compliance {
  public static final int ePDFA1b = 0x1401;
  public static final int ePDFA1a = 0x1402;
  public static final int ePDFA2b = 0x1701;
  public static final int ePDFA2u = 0x1702;
  public static final int ePDFA2a = 0x1703;
  public static final int ePDFA3b = 0x1711;
  public static final int ePDFA3u = 0x1712;
  public static final int ePDFA3a = 0x1713;

  private Compliance() {}
}
