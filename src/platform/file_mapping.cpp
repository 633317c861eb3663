// SPDX-License-Identifier: Apache-2.0
#include "platform/file_mapping.h"

#include <sys/mman.h>

#include <optional>

#include "platform/file.h"
#include "platform/system_error.h"

namespace Platform {

// Maps a whole file once and unmaps it with the object. The address is stored only after mmap
// succeeds, so a failed Map leaves the object empty and may be tried again.
CFileMapping::~CFileMapping() {
  if (m_address) munmap(m_address, m_size);
}

uint32_t CFileMapping::Map(const CFileHandle& file) {
  if (m_address) return kErrorInvalidParameter;
  const std::optional<int64_t> size = file.GetSize();
  if (!size) return file.IsOpen() ? kErrorSeekOnDevice : kErrorInvalidHandle;
  if (*size <= 0) return kErrorInvalidParameter;
  if (static_cast<uint64_t>(*size) > SIZE_MAX) return kErrorFileTooLarge;
  void* address = mmap(nullptr, static_cast<size_t>(*size), PROT_READ, MAP_PRIVATE, file.m_descriptor, 0);
  // mmap fails with MAP_FAILED, not null, which the destructor would take for a mapping.
  if (address == MAP_FAILED) return GetLastSystemError();
  m_address = address;
  m_size = static_cast<size_t>(*size);
  return 0;
}

}  // namespace Platform
