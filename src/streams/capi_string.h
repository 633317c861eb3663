// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace ZEB {

// A text of the C interface, or null, in both its narrow and its wide form.
class CCAPIString {
 public:
  CCAPIString() = default;
  explicit CCAPIString(const char* text);
  explicit CCAPIString(const char16_t* text);

  const char* GetA() const { return m_isNull ? nullptr : m_narrow.c_str(); }
  const char16_t* GetW() const { return m_isNull ? nullptr : m_wide.c_str(); }

 private:
  bool m_isNull = true;
  std::string m_narrow;
  std::u16string m_wide;
};

}  // namespace ZEB
