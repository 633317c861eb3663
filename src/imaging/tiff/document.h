// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/object.h"
#include "imaging/tiff/image.h"

namespace TIFF {

// An image whose directory is a link in its document's chain.
class CPage final : public CImage {
 public:
  using CImage::CImage;

  bool Write() override;
};

// A TIFF file that is either read or written. It must outlive its pages and their streams.
class CDocument final : public ZEB::CObject {
 public:
  enum class TMode { eRead, eWrite };

  CDocument(const ZEB::CStreamPtr& stream, ZEB::IErrorContext* errorContext, TMode mode);

  bool IsValid() const override { return m_output ? m_output->IsValid() : m_firstOffset != 0; }
  // The chain ends before a directory that is unreadable or has been met before.
  int GetPageCount();
  // Counted from 1; null if there is no such page, or it cannot be read.
  ZEB::CObjectPtr<CPage> GetPage(int number);

  ZEB::CObjectPtr<CPage> CreatePage() { return ZEB::MakeObject<CPage>(*this); }
  // Chains the directory that has just been written.
  bool UpdateIFDOffset(int64_t offset);

  // Each is null in the other mode.
  const ZEB::CObjectPtr<ZEB::CBufferedInputStream>& GetInput() const { return m_input; }
  const ZEB::CObjectPtr<ZEB::CBufferedOutputStream>& GetOutput() const { return m_output; }
  ZEB::IErrorContext* GetErrorContext() const { return m_errorContext; }

 private:
  void ReadHeader();
  // Nothing if there is no directory at the offset.
  std::optional<uint32_t> ReadNextIFDOffset(uint32_t offset) const;

  ZEB::CObjectPtr<ZEB::CBufferedInputStream> m_input;
  ZEB::CObjectPtr<ZEB::CBufferedOutputStream> m_output;
  ZEB::IErrorContext* m_errorContext;
  uint32_t m_firstOffset = 0;
  std::vector<uint32_t> m_pageOffsets;
  int64_t m_pendingLink = 0;  // Where the offset of the next directory is to be written.
};

}  // namespace TIFF
