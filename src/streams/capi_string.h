// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "base/secret.h"

namespace ZEB {

// A text of the C interface, or null, in both its narrow and its wide form. It may be a secret that a caller asked for,
// so it is overwritten when it ends or takes another text.
class CCAPIString {
 public:
  CCAPIString() = default;
  explicit CCAPIString(const char* text);
  explicit CCAPIString(const char16_t* text);

  const char* GetA() const { return m_isNull ? nullptr : m_narrow.Get().c_str(); }
  const char16_t* GetW() const { return m_isNull ? nullptr : m_wide.Get().c_str(); }

 private:
  bool m_isNull = true;
  CSecret<std::string> m_narrow;
  CSecret<std::u16string> m_wide;
};

}  // namespace ZEB
