// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "streams/filter.h"

namespace PDF {

class CColorSpace;

// Makes the samples of an image exactly as long as they should be. A surplus is cut off. A shortfall is filled with
// what the colour space, if any, shows as blank, and reported once as PDF_E_IMAGEDATA.
class CImageSizeFilter final : public ZEB::CFilter {
 public:
  CImageSizeFilter(ZEB::CStreamPtr source, ZEB::IErrorContext* errorContext, int64_t size,
                   const CColorSpace* colorSpace);

  bool Reset() override;
  bool Skip(int64_t count) override;
  bool Seek(int64_t position) override;
  size_t OnRead(std::span<uint8_t> buffer) override;
  size_t Write(std::span<const uint8_t>) override { return ZEB::RefuseWrite(); }

 private:
  size_t ReadSource(std::span<uint8_t> buffer);

  uint8_t m_fillByte;
  bool m_filling = false;
  bool m_reported = false;
};

}  // namespace PDF
