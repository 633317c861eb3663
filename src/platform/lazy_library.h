// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <mutex>
#include <span>

namespace Platform {

// A shared library that is loaded when one of its functions is first called, rather than with this library: loading
// and binding a large library costs every process, also those that never call it. The entry points that
// scripts/generate_lazy_bindings.py makes jump through a table of slots; each slot starts out at a thunk that calls
// Resolve, which loads the library once and puts the function's address in the slot.
class CLazyLibrary {
 public:
  constexpr CLazyLibrary(const char* soname, std::span<const char* const> names, void** slots)
      : m_soname(soname), m_names(names), m_slots(slots) {}

  // The address of the function with this index, now also in its slot. Any thread may ask. Where the library or the
  // function cannot be found, a line naming it and the loader's reason goes to standard error and the process is
  // aborted, as the loader does with a library that a program needs at start-up.
  void* Resolve(size_t index);

 private:
  const char* m_soname;
  std::span<const char* const> m_names;
  void** m_slots;
  std::once_flag m_loading;
  void* m_module = nullptr;
};

}  // namespace Platform
