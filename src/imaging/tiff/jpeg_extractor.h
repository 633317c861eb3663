// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <vector>

#include "base/byte_writer.h"
#include "imaging/tiff/image.h"

namespace TIFF {

// Makes an ordinary JPEG stream of an old-style JPEG image (TIFF 6.0, section 22), whose tables and entropy-coded data
// are scattered over the file.
class CJPEGExtractor {
 public:
  explicit CJPEGExtractor(const CImage& image) : m_image(image), m_description(image.GetDescription()) {}

  // Built once. Null without usable tables, and for more than one tile.
  ZEB::CStreamPtr GetJPEGStream();

 private:
  // The tables of one kind. Components that point to the same one share its number.
  struct CTables {
    uint8_t GetNumber(size_t component) const;
    size_t GetCount() const;

    std::vector<uint32_t> offsets;  // By component.
  };

  ZEB::CStreamPtr Build();
  CSubsampling GetLumaSampling() const;
  uint32_t GetRestartInterval() const;
  std::vector<uint8_t> Load(CExtent extent) const;
  void AddSegment(uint8_t marker, const ZEB::CByteWriter& data = ZEB::CByteWriter());
  bool AddFrameAndQuantizationTables();
  bool AddHuffmanTables(const CTables& dc, const CTables& ac);
  void AddRestartInterval();
  void AddScanHeader(const CTables& dc, const CTables& ac);
  bool AddEntropyCodedData(const std::vector<CExtent>& extents);

  const CImage& m_image;
  const CDescription& m_description;
  ZEB::CByteWriter m_output;
  ZEB::CStreamPtr m_stream;
};

}  // namespace TIFF
