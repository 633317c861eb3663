// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace ZEB {

// A library that a call needed could not be loaded, or lacks a function that this library calls. It fails the
// operation that needed the library: those who catch errors to go on without a part of a file let it pass.
class CMissingLibraryError final : public CContextError {
 public:
  explicit CMissingLibraryError(std::u16string text) : CContextError(ZEB_ERROR_FATAL, {}), m_text(std::move(text)) {}

  std::u16string GetMessage() const override { return m_text; }
  std::unique_ptr<CContextError> Clone() const override { return std::make_unique<CMissingLibraryError>(*this); }
  [[noreturn]] void Throw() const override { throw *this; }

 private:
  std::u16string m_text;
};

// A shared library that is loaded when one of its functions is first called, rather than with this library: loading
// and binding a large library costs every process, also those that never call it. The entry points that
// scripts/generate_lazy_bindings.py makes jump through a table of slots; each slot starts out at a thunk that calls
// Resolve, which loads the library and puts the addresses of all its functions in their slots.
class CLazyLibrary {
 public:
  // `names` holds the names of its functions one after another in the order of their slots, each ended by a NUL, so
  // that the list holds no pointer for the loader to relocate.
  constexpr CLazyLibrary(const char* soname, std::string_view names, void** slots)
      : m_soname(soname), m_names(names), m_slots(slots) {}

  // The address of the function with this index. Any thread may ask. Where the library or any of its functions cannot
  // be found, it throws CMissingLibraryError, which names the library and gives the loader's reason, and where memory
  // ran out as it was loaded, the out-of-memory error; either leaves every slot as it was, so that the next call tries
  // again.
  void* Resolve(size_t index);

 private:
  void Load();

  const char* m_soname;
  std::string_view m_names;
  void** m_slots;
  std::mutex m_loading;
  bool m_loaded = false;
};

}  // namespace ZEB
