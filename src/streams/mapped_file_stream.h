// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "streams/view_stream.h"

namespace ZEB {

class IErrorContext;

// Reads a file through a read-only mapping, and lends parts of it without copying them. The mapping lasts as long as
// the stream, its duplicates or a part that it lent.
class CMappedFileStream final : public CViewStream {
 public:
  // What the stream, its duplicates and the parts that they lent share.
  struct SMapping;

  // A mapped stream, or where the file cannot be mapped an unbuffered file stream over it, whose failure to open goes
  // to the error context as that of any file stream.
  static CStreamPtr Open(std::u16string_view path, IErrorContext* errorContext = nullptr);
  explicit CMappedFileStream(std::shared_ptr<const SMapping> mapping);

  // The bytes from `offset` on, valid while the pointer lives; null beyond the end.
  std::shared_ptr<const uint8_t> Lend(uint64_t offset) const;

  bool IsFile() const override { return true; }
  std::u16string_view GetFileName() const override;
  CStreamPtr Duplicate() override;

 private:
  std::shared_ptr<const SMapping> m_mapping;
};

}  // namespace ZEB
