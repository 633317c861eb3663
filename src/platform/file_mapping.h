// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Platform {

class CFileHandle;

// The bytes of a whole file on a disk, mapped read-only into memory for as long as the object lives. Pages are read
// from the disk as they are first touched, and the system may drop them again, so that a large file costs only the
// memory of the parts that are read.
class CFileMapping {
 public:
  CFileMapping() = default;
  ~CFileMapping();
  CFileMapping(const CFileMapping&) = delete;
  CFileMapping& operator=(const CFileMapping&) = delete;

  // Maps an open file, which may be closed afterwards. Returns a system error, or 0; a file that is empty or not on a
  // disk cannot be mapped.
  uint32_t Map(const CFileHandle& file);

  std::span<const uint8_t> GetBytes() const { return {static_cast<const uint8_t*>(m_address), m_size}; }

 private:
  void* m_address = nullptr;
  size_t m_size = 0;
};

}  // namespace Platform
