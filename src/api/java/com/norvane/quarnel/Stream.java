// SPDX-License-Identifier: Apache-2.0
package com.norvane.quarnel;

import java.io.IOException;

/** A seekable stream of bytes. A read or a write that throws fails the conversion. */
public interface Stream {
  long getLength() throws IOException;

  /** Moves to a position, counted from the start, and says whether it could. */
  boolean seek(long position) throws IOException;

  long tell() throws IOException;

  /**
   * Returns the number of bytes read, or -1 at the end. An end short of {@link #getLength}, or data beyond it, fails the
   * conversion.
   */
  int read(byte[] buffer, int offset, int count) throws IOException;

  void write(byte[] buffer, int offset, int count) throws IOException;
}
