// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "color/images/image_info.h"
#include "color/spaces/color_space_family.h"
#include "quarnel/ocr_plugin.h"
#include "streams/filter.h"

struct CTransformMatrix;

namespace PDF {

class CDocument;
class CImage;

// An image as it is placed on a page, on its way to a form that an engine takes. The steps chain filters onto the
// samples; one that fails leaves the image as it was. A stencil mask counts as 1-bit gray.
class CImageResolutionInfo : public CImageInfo {
 public:
  // The document supplies the device colour spaces.
  CImageResolutionInfo(const CImage& image, CDocument& document, const CTransformMatrix& placement);

  // False for unreadable samples, and for an image that covers no area.
  bool IsValid() const;
  bool IsModified() const { return m_modified; }
  bool IsBitonal() const;
  bool IsGray() const;
  bool IsColor() const;
  bool IsIndexed() const;

  bool ToRGB8();
  bool ToGray8();
  bool To8BitsPerComponent();
  bool ToBitonal();
  // Reduces to the target if an axis has at least the threshold resolution; never if the threshold is negative.
  bool Resample(double targetDPI, double thresholdDPI);
  // To black and white, 8-bit gray or 8-bit RGB.
  bool PrepareForEngine();
  // Reads the samples into the record's pixels.
  enum class TFilling { Filled, OutOfMemory, SamplesShort };
  TFilling FillOCRImage(TIFF::COCRImage& record) const;

 private:
  bool Has(DOC::TColorSpaceFamily family) const;
  bool Apply(ZEB::CStreamPtr filter, int bits);
  bool SplitTwoColours();
  template <class Filter>
  bool ConvertColor(DOC::TColorSpaceFamily family);

  CDocument* m_document;
  ZEB::CStreamPtr m_samples;
  double m_xResolution;
  double m_yResolution;
  bool m_modified = false;
};

// Rearranges the pixels as the TIFF tag Orientation prescribes for this value. False if memory runs out.
bool OrientUpright(TIFF::COCRImage& record, int orientation);

// The rows of an image that an engine returned, without their padding. The image must outlive the stream.
class COCRImgDecodeFilter final : public ZEB::CFilter {
 public:
  explicit COCRImgDecodeFilter(const TIFF::COCRImage& image);

  bool IsValid() const override;
  bool Reset() override { return Seek(0); }
  size_t GetBlockSize() const override;
  size_t OnRead(std::span<uint8_t> buffer) override;
  size_t Write(std::span<const uint8_t>) override { return ZEB::RefuseWrite(); }

 private:
  const TIFF::COCRImage& m_image;
  size_t m_rowSize;
};

}  // namespace PDF
