// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "fonts/formats/encodings/to_unicode.h"
#include "fonts/pdf/font.h"

namespace PDF {

// A font that text can be shown with: it has an encoding, and may have a ToUnicode map over it.
class CEncodedFont : public CFont {
 public:
  CEncoding* GetEncoding() final;
  IToUnicode* GetToUnicode() final;
  CToUnicode* GetOrCreateToUnicode() final;

 protected:
  using CFont::CFont;

  // Never null.
  virtual std::unique_ptr<CEncoding> CreateEncoding() = 0;

 private:
  std::unique_ptr<CEncoding> m_encoding;
  std::unique_ptr<CToUnicode> m_toUnicode;
  bool m_toUnicodeRead = false;
};

}  // namespace PDF
