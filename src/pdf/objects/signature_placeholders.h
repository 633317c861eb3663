// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "pdf/objects/values.h"

// Room in a signature dictionary for the two values that are known only after the file has been saved. Both have to be
// direct entries; CFile::UpdateByteRange and CFile::UpdateContents fill them in.
namespace PDF {

// Where a placeholder was written, counted from the first byte of the output.
struct CExtent {
  int64_t position = -1;
  int64_t length = 0;
};

class CContentsObject final : public CStringObject {
 public:
  explicit CContentsObject(size_t reservedSize);

  bool IsSignaturePlaceholder() const override { return true; }

  size_t GetReservedSize() const { return m_extent.length < 2 ? 0 : static_cast<size_t>(m_extent.length / 2 - 1); }

  // Includes the angle brackets.
  const CExtent& GetExtent() const { return m_extent; }
  void SetExtent(const CExtent& extent) { m_extent = extent; }

 private:
  CExtent m_extent;
};

class CByteRangeObject final : public CArrayObject {
 public:
  explicit CByteRangeObject(ZEB::CObjectPtr<CContentsObject> contents);

  bool IsSignaturePlaceholder() const override { return true; }

  CContentsObject& GetContents() const { return *m_contents; }

  const CExtent& GetExtent() const { return m_extent; }
  void SetExtent(const CExtent& extent) { m_extent = extent; }

 private:
  ZEB::CObjectPtr<CContentsObject> m_contents;
  CExtent m_extent;
};

}  // namespace PDF
