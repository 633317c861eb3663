// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

#include "base/object.h"

namespace ZEB {

// A shared library loaded at run time. One that failed to load is not valid and has an error text.
class CDynamicLibrary : public CObject {
 public:
  explicit CDynamicLibrary(std::string_view path);
  ~CDynamicLibrary() override { Unload(); }
  CDynamicLibrary(const CDynamicLibrary&) = delete;
  CDynamicLibrary& operator=(const CDynamicLibrary&) = delete;

  bool IsValid() const override { return m_module != nullptr; }
  const std::u16string& GetErrorText() const { return m_errorText; }

  // Null when there is no such export.
  void* GetProcAddress(std::string_view name) const;
  template <class Function>
  Function* GetFunction(std::string_view name) const {
    return reinterpret_cast<Function*>(GetProcAddress(name));
  }

  void Unload();

 private:
  void* m_module = nullptr;
  std::u16string m_errorText;
};

}  // namespace ZEB
