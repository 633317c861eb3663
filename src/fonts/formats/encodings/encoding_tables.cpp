// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/encoding_tables.h"

#include "fonts/formats/encodings/generated_tables.h"

namespace PDF {

// Returns the table at the enumerator's numeric position, so the two orders must agree.
EncodingTable GetEncodingTable(TPredefinedEncoding encoding) {
  return Generated::kEncodings[static_cast<size_t>(encoding)];
}

}  // namespace PDF
