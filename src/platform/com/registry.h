// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "quarnel/com/runtime.h"

namespace COM {

// The registered classes: a copy of $XDG_DATA_HOME/quarnel/registry. Keys are paths with backslashes. The case of keys
// and of the names of values is ignored, and the empty name is that of the default value.
class CRegistry {
 public:
  CRegistry();

  // Reads the registry, changes it and replaces it, while no other thread or process does the same. False if it
  // cannot be replaced.
  [[nodiscard]] static bool Update(const std::function<void(CRegistry&)>& change);

  std::optional<std::string> Get(std::string_view key, std::string_view name = {}) const;
  void Set(std::string_view key, std::string_view name, std::string_view value);
  void DeleteTree(std::string_view key);

 private:
  // Replaces the file in one step.
  [[nodiscard]] bool Save() const;

  std::map<std::pair<std::string, std::string>, std::string> m_values;
};

// In braces, as the registry holds it.
std::string FormatGuid(const GUID& guid);
std::optional<GUID> ParseGuid(const std::string& text);

// The full path of the shared library that holds an address.
std::string GetModulePath(const void* address);

}  // namespace COM
