// SPDX-License-Identifier: Apache-2.0
#include "fonts/pdf/encoded_font.h"

namespace PDF {

// Makes the encoding and the ToUnicode map on first use and keeps both; the map is built over the
// encoding.
CEncoding* CEncodedFont::GetEncoding() {
  if (!m_encoding) m_encoding = CreateEncoding();
  return m_encoding.get();
}

IToUnicode* CEncodedFont::GetToUnicode() {
  // The flag keeps a null result from being read again.
  if (!m_toUnicodeRead) {
    m_toUnicode = CToUnicode::Create((*this)["ToUnicode"], GetEncoding());
    m_toUnicodeRead = true;
  }
  if (m_toUnicode) return m_toUnicode.get();
  return GetEncoding();
}

CToUnicode* CEncodedFont::GetOrCreateToUnicode() {
  GetToUnicode();
  // From here on GetToUnicode returns this map, not the encoding.
  if (!m_toUnicode) m_toUnicode = std::make_unique<CToUnicode>(GetEncoding());
  return m_toUnicode.get();
}

}  // namespace PDF
