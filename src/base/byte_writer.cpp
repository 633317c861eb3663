// SPDX-License-Identifier: Apache-2.0
#include "base/byte_writer.h"

namespace ZEB {

void CByteWriter::WriteBytes(std::span<const uint8_t> bytes) {
  m_data.insert(m_data.end(), bytes.begin(), bytes.end());
}

}  // namespace ZEB
