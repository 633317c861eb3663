// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace Support {

// Sets or, with null, unsets an environment variable for a scope.
class CScopedVariable {
 public:
  CScopedVariable(const char* name, const char* value) : m_name(name) {
    // The value is copied before Set runs, since a change to the environment may invalidate the
    // pointer from getenv. A variable that was unset leaves m_previous empty, and the destructor
    // then unsets it again.
    if (const char* previous = std::getenv(name)) m_previous = previous;
    Set(value);
  }
  CScopedVariable(const char* name, const std::string& value) : CScopedVariable(name, value.c_str()) {}
  CScopedVariable(const CScopedVariable&) = delete;
  CScopedVariable& operator=(const CScopedVariable&) = delete;
  ~CScopedVariable() { Set(m_previous ? m_previous->c_str() : nullptr); }

 private:
  void Set(const char* value) const { value ? setenv(m_name, value, 1) : unsetenv(m_name); }

  // Only the pointer is kept, so the name must outlive this object.
  const char* m_name;
  std::optional<std::string> m_previous;
};

}  // namespace Support
