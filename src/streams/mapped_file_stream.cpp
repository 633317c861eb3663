// SPDX-License-Identifier: Apache-2.0
#include "streams/mapped_file_stream.h"

#include <utility>

#include "base/tls_error.h"
#include "platform/file.h"
#include "platform/file_mapping.h"
#include "streams/file_stream.h"

namespace ZEB {

// Opens a file as a read-only view where it can be mapped, and as an ordinary file stream where it
// cannot. The path and the mapping sit in one shared block, so the stream, its duplicates and each
// lent pointer keep the same mapping alive.
struct CMappedFileStream::SMapping {
  std::u16string path;
  Platform::CFileMapping mapping;
};

CStreamPtr CMappedFileStream::Open(std::u16string_view path, IErrorContext* errorContext) {
  const CFile file(path);
  Platform::CFileHandle handle;
  if (file.HasPath() &&
      handle.Open(file.GetPathText(), Platform::FileAccess::Read, Platform::FileCreation::OpenExisting) == 0) {
    auto mapping = std::make_shared<SMapping>();
    if (mapping->mapping.Map(handle) == 0) {
      mapping->path = file.GetPath();
      CTLSError::SetCode(0);
      return MakeObject<CMappedFileStream>(std::move(mapping));
    }
  }
  // What cannot be mapped is read from the file, with the same results and errors.
  return MakeObject<CFileStream>(path, OpenMode::Read, errorContext);
}

// The base is initialised before m_mapping, so GetBytes still runs on the parameter before it is
// moved from.
CMappedFileStream::CMappedFileStream(std::shared_ptr<const SMapping> mapping)
    : CViewStream(mapping->mapping.GetBytes()), m_mapping(std::move(mapping)) {}

std::shared_ptr<const uint8_t> CMappedFileStream::Lend(uint64_t offset) const {
  const std::span<const uint8_t> bytes = m_mapping->mapping.GetBytes();
  if (offset >= bytes.size()) return nullptr;
  // The pointer addresses a single byte but shares ownership of the whole SMapping, so it can
  // outlive the stream.
  return {m_mapping, bytes.data() + offset};
}

std::u16string_view CMappedFileStream::GetFileName() const { return m_mapping->path; }

CStreamPtr CMappedFileStream::Duplicate() { return MakeObject<CMappedFileStream>(m_mapping); }

}  // namespace ZEB
