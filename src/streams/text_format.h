// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace ZEB {

// The encodings of the text streams.
enum class TextEncoding {
  // For input only: told from a sample of the data.
  Detect = 0,
  System = 1,
  Utf8 = 2,
  Utf16 = 3,
  Console = 5,
};

enum class LineEnd { None = 0, CrLf = 1, Lf = 2, Cr = 3 };

}  // namespace ZEB
