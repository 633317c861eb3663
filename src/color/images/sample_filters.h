// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "color/cms/cms.h"
#include "color/images/sample_row_filter.h"
#include "color/spaces/color.h"
#include "color/spaces/sample_table.h"

// Filters that change the depth or the colour of an image. All of them deliver 8-bit samples.
namespace PDF {

// Scales samples of up to 8 bits, and of 16, to 8 bits.
class CConvertTo8BPCFilter final : public CSampleRowFilter {
 public:
  CConvertTo8BPCFilter(ZEB::CStreamPtr source, const CImageInfo& info);

 private:
  bool DecodeRow(std::span<uint8_t> row) override;
};

// Applies a Decode array, which has a pair for each component, so that the samples need none.
class CApplyDecodeFilter final : public CSampleRowFilter {
 public:
  CApplyDecodeFilter(ZEB::CStreamPtr source, const CImageInfo& info, std::span<const double> decode);

 private:
  bool DecodeRow(std::span<uint8_t> row) override;

  std::vector<std::array<uint8_t, 256>> m_tables;  // For each component.
};

// Replaces the indices of an Indexed image by their palette entries.
class CConvertToBaseCSFilter final : public CSampleRowFilter {
 public:
  // Of a gray palette, whose entries have equal components, only the first component is written.
  enum class TPalette { eFull, eGray };

  CConvertToBaseCSFilter(ZEB::CStreamPtr source, const CImageInfo& info, TPalette palette = TPalette::eFull);

 private:
  bool DecodeRow(std::span<uint8_t> row) override;

  DOC::CSampleTable m_entries;
};

// Converts samples of up to 8 bits through their colour space. A failing conversion ends the data.
class CConvertColorFilter : public CSampleRowFilter {
 protected:
  CConvertColorFilter(ZEB::CStreamPtr source, const CImageInfo& info, DOC::TColorFormat format);

 private:
  bool DecodeRow(std::span<uint8_t> row) override;

  DOC::TColorFormat m_format;
};

class CConvertToGrayFilter final : public CConvertColorFilter {
 public:
  CConvertToGrayFilter(ZEB::CStreamPtr source, const CImageInfo& info)
      : CConvertColorFilter(std::move(source), info, DOC::TColorFormat::eGray) {}
};

class CConvertToRGBFilter final : public CConvertColorFilter {
 public:
  CConvertToRGBFilter(ZEB::CStreamPtr source, const CImageInfo& info)
      : CConvertColorFilter(std::move(source), info, DOC::TColorFormat::eRGB) {}
};

// Undoes the blending of an image with the Matte colour of its soft mask (ISO 32000-1, 11.6.5.3). Both have 8-bit
// samples and the same dimensions.
class CUnmatteFilter final : public CSampleRowFilter {
 public:
  CUnmatteFilter(ZEB::CStreamPtr source, const CImageInfo& info, ZEB::CStreamPtr softMask, int softMaskBitsPerComponent,
                 const DOC::CColor& matte);

  bool Reset() override { return m_softMask->Reset() && CSampleRowFilter::Reset(); }

 private:
  bool DecodeRow(std::span<uint8_t> row) override;

  ZEB::CObjectPtr<ZEB::CBufferedInputStream> m_softMask;
  std::vector<int> m_matte;  // In 8-bit levels, which a Matte outside the range leaves.
  std::vector<uint8_t> m_alphaRow;
};

}  // namespace PDF
