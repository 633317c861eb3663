// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "color/images/image_info.h"
#include "streams/filter.h"

struct CTransformMatrix;

namespace PDF {

class CImage;

// Whether the unpacking reads the image's colour space or takes one component per pixel (the channel of a mask).
enum class TColorSpaceUse : bool { Honour, Ignore };
// Whether the unpacked values of depths other than 8 are complemented (stencil masks).
enum class TInvert : bool { No, Yes };

// Unpacks an image's decoded samples into rows of one byte per component, in the image's colour space or, for an
// Indexed space, in its base space. Each read yields one row, first row first.
class CUnpackFilter : public ZEB::CDecodeFilter {
 public:
  static constexpr int kMaxBitsPerComponent = 16;

  // `samples` are in the format that `info` describes.
  CUnpackFilter(const CImageInfo& info, ZEB::CStreamPtr samples, TColorSpaceUse use, TInvert invert);
  CUnpackFilter(const CImage& image, ZEB::CStreamPtr samples, TColorSpaceUse use, TInvert invert);

  // False for a depth that the filter cannot read, an empty size or an Indexed space without palette entries: such an
  // image paints nothing.
  bool IsUsable() const { return m_usable; }
  uint32_t GetWidth() const { return m_width; }
  uint32_t GetHeight() const { return m_height; }
  uint32_t GetOutputComponents() const { return m_outputComponents; }
  // The bytes of one row that a read yields.
  virtual size_t GetRowLength() const { return size_t{m_width} * m_outputComponents; }

  int64_t GetLength() const override;
  // One row; 0 and nothing when the buffer is shorter than a row.
  size_t OnRead(std::span<uint8_t> buffer) override;

 protected:
  // Reads one source row and unpacks it into `out`, of GetRowLength at the image's width. The source's byte count.
  size_t UnpackRow(uint8_t* out);

 private:
  // A sample scaled to a byte, complemented when the filter inverts.
  uint8_t Complemented(uint64_t value) const;

  uint32_t m_width = 0;
  uint32_t m_height = 0;
  uint32_t m_bits = 0;
  uint32_t m_outputComponents = 1;
  uint32_t m_sourceComponents = 1;
  bool m_indexed = false;
  std::vector<uint8_t> m_palette;
  uint32_t m_highestIndex = 0;
  bool m_invert = false;
  bool m_usable = false;
  std::vector<uint8_t> m_sourceRow;
  // The byte of each sample value, for depths below 8 that are not palette indices.
  std::vector<uint8_t> m_scaled;
};

// Unpacks and shrinks at once, to a smaller target size, by averaging the source pixels that each target pixel
// covers.
class CImageFilter final : public CUnpackFilter {
 public:
  CImageFilter(const CImageInfo& info, ZEB::CStreamPtr samples, uint32_t targetWidth, uint32_t targetHeight,
               TColorSpaceUse use, TInvert invert);
  CImageFilter(const CImage& image, ZEB::CStreamPtr samples, uint32_t targetWidth, uint32_t targetHeight,
               TColorSpaceUse use, TInvert invert);

  size_t GetRowLength() const override { return size_t{m_targetWidth} * GetOutputComponents(); }
  int64_t GetLength() const override;
  size_t OnRead(std::span<uint8_t> buffer) override;
  bool Reset() override;

 private:
  // How many source pixels each of `target` steps covers.
  static std::vector<uint32_t> Steps(uint32_t source, uint32_t target);

  uint32_t m_targetWidth;
  uint32_t m_targetHeight;
  std::vector<uint32_t> m_columnSteps;
  std::vector<uint32_t> m_rowSteps;
  uint32_t m_row = 0;
  std::vector<uint8_t> m_unpacked;
  std::vector<uint64_t> m_sums;
};

struct CTargetSize {
  uint32_t width = 1;
  uint32_t height = 1;
};

// The size to unpack an image to: with `shrink`, no more samples than device pixels that the image matrix covers,
// never more than the image has.
CTargetSize ComputeImageTargetSize(uint32_t width, uint32_t height, bool shrink, const CTransformMatrix& matrix);

}  // namespace PDF
