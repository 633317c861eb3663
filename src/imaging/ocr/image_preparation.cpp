// SPDX-License-Identifier: Apache-2.0
#include "imaging/ocr/image_preparation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "base/checked_size.h"
#include "base/geometry/transform_matrix.h"
#include "color/images/bitonal_filter.h"
#include "color/images/image.h"
#include "color/images/sample_filters.h"
#include "color/images/scaling_filters.h"
#include "color/spaces/color_space.h"
#include "color/spaces/color_space_store.h"
#include "pdf/document/document.h"
#include "streams/filters/invert.h"
#include "streams/memory_stream.h"
#include "streams/row_decode_filter.h"

namespace PDF {
namespace {

using enum DOC::TColorSpaceFamily;

// Brings the samples of a placed image into a form for a recognition engine, and streams the
// pixels that an engine returns. The conversion steps wrap the sample stream in filters; the image
// as a whole is read only when FillOCRImage copies it into a record, which OrientUpright may then
// rearrange. Steps that take several filters work on a copy and assign it back at the end, so a
// failure halfway changes nothing. IsValid has to hold before the steps, which use the colour
// space without a check.
constexpr double kPointsPerInch = 72;

// Rounds up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2. The product is formed in 64
// bits, as width times depth can exceed 32.
size_t GetPackedRowSize(const TIFF::COCRImage& image) { return (uint64_t{image.width} * image.bitsPerPixel + 7) / 8; }

// Gives a record of known dimensions its stride and zeroed pixels.
bool Allocate(TIFF::COCRImage& record) {
  const size_t rowSize = GetPackedRowSize(record);
  const auto size = ZEB::CheckedAllocationSize(rowSize, record.height);
  if (!size || *size == 0 || !std::in_range<uint32_t>(rowSize)) return false;
  record.bytesPerRow = static_cast<uint32_t>(rowSize);
  // The zeroes matter: OrientUpright only sets bits in a bilevel image and clears none. The memory
  // comes from calloc, so it has to be released with free.
  record.pixels = static_cast<uint8_t*>(std::calloc(*size, 1));
  return record.pixels != nullptr;
}

// How a pixel of the upright image finds its source: the axes are exchanged first, then mirrored.
struct CRearrangement {
  bool transpose;
  bool mirrorX;
  bool mirrorY;
};

constexpr int kFirstTurnedOrientation = 2;
// The first entry is for orientation 2, as 1 needs no change. Orientation 6 finds the fifth:
// exchange the axes, then mirror vertically, which makes the bottom left pixel of the source the
// top left one.
constexpr CRearrangement kRearrangements[] = {{false, true, false}, {false, true, true}, {false, false, true},
                                              {true, false, false}, {true, false, true}, {true, true, true},
                                              {true, true, false}};

}  // namespace

// The resolution is pixels times 72 over the length of the placed edge in points: 600 pixels along
// 144 points give 300. Taking the length of the matrix row keeps this right for a turned image. An
// edge of length zero gives no normal number, which IsValid rejects.
CImageResolutionInfo::CImageResolutionInfo(const CImage& image, CDocument& document, const CTransformMatrix& placement)
    : m_document(&document),
      m_xResolution(image.GetWidth() * kPointsPerInch / std::hypot(placement.a, placement.b)),
      m_yResolution(image.GetHeight() * kPointsPerInch / std::hypot(placement.c, placement.d)) {
  CImage::CSamples samples = image.GetMappedSamples();
  FitJPXSamples(samples);
  static_cast<CImageInfo&>(*this) = samples.info;
  m_samples = std::move(samples.stream);
  if (colorSpace && Has(eICCBased)) {
    // The samples follow N, even where the profile is one for another number of components.
    const int declared = colorSpace->GetObject()[1]["N"].GetIntegerValue(colorSpace->GetComponentCount());
    if (declared != colorSpace->GetComponentCount()) {
      colorSpace = document.GetColorSpaceStore().GetDeviceColorSpaceWith(declared);
    }
  }
}

bool CImageResolutionInfo::IsValid() const {
  return colorSpace && width > 0 && height > 0 && ZEB::IsUsable(m_samples) && std::isnormal(m_xResolution) &&
         std::isnormal(m_yResolution);
}

bool CImageResolutionInfo::Has(DOC::TColorSpaceFamily family) const { return colorSpace->GetFamily() == family; }
bool CImageResolutionInfo::IsBitonal() const { return bitsPerComponent == 1 && colorSpace->GetComponentCount() == 1; }
bool CImageResolutionInfo::IsGray() const { return Has(eDeviceGray) || Has(eCalGray); }
bool CImageResolutionInfo::IsColor() const { return bitsPerComponent > 1 && colorSpace->IsColor(); }
bool CImageResolutionInfo::IsIndexed() const { return Has(eIndexed); }

// Changes only the stream, the depth and the mark; a caller whose filter alters the colour space
// or the size must set those itself.
bool CImageResolutionInfo::Apply(ZEB::CStreamPtr filter, int bits) {
  if (!filter->IsValid()) return false;
  m_samples = std::move(filter);
  bitsPerComponent = bits;
  m_modified = true;
  return true;
}

template <class Filter>
bool CImageResolutionInfo::ConvertColor(DOC::TColorSpaceFamily family) {
  CImageResolutionInfo copy = *this;
  // Deeper samples are reduced first, since the colour filter is built on what the copy then
  // describes.
  if (bitsPerComponent > 8 && !copy.To8BitsPerComponent()) return false;
  if (!copy.Apply(ZEB::MakeObject<Filter>(copy.m_samples, copy), 8)) return false;
  // Set only after the filter is built, because the filter needs the space that the samples came
  // in.
  copy.colorSpace = m_document->GetDeviceColorSpace(family);
  *this = std::move(copy);
  return true;
}

// A calibrated space is converted too: an image that the engine returns is embedded in the device space, so samples
// that kept their calibrated meaning would change colour there.
bool CImageResolutionInfo::ToRGB8() {
  return (Has(eDeviceRGB) && bitsPerComponent == 8) || ConvertColor<CConvertToRGBFilter>(eDeviceRGB);
}

bool CImageResolutionInfo::ToGray8() {
  return Has(eDeviceGray) ? To8BitsPerComponent() : ConvertColor<CConvertToGrayFilter>(eDeviceGray);
}

bool CImageResolutionInfo::To8BitsPerComponent() {
  return bitsPerComponent == 8 || Apply(ZEB::MakeObject<CConvertTo8BPCFilter>(m_samples, *this), 8);
}

bool CImageResolutionInfo::ToBitonal() {
  if (IsBitonal() && IsGray()) return true;
  // If both colours have the same gray, this fails and the threshold below decides.
  if (IsBitonal() && SplitTwoColours()) return true;
  CImageResolutionInfo copy = *this;
  if (!copy.ToGray8() ||
      !copy.Apply(ZEB::MakeObject<CConvertToBitonalFilter>(copy.m_samples, copy, TDitheringAlgorithm::eThreshold), 1)) {
    return false;
  }
  *this = std::move(copy);
  return true;
}

// The two colours of a palette or a tint of one bit stay apart however light or dark both are: the darker becomes
// black. A threshold halfway up the gray scale would make cyan on white, or a pale tint, one blank page.
bool CImageResolutionInfo::SplitTwoColours() {
  CImageInfo pair = *this;
  pair.width = 2;
  pair.height = 1;
  // The bits 01 followed by padding: a row of two pixels, sample 0 and then sample 1, to be
  // converted in the image's own colour space.
  constexpr uint8_t kZeroThenOne = 0x40;
  const auto grayPair =
      ZEB::MakeObject<CConvertToGrayFilter>(ZEB::MakeObject<ZEB::CMemoryStream>(std::span(&kZeroThenOne, 1)), pair);
  std::array<uint8_t, 2> grays{};
  if (!grayPair->IsValid() || grayPair->ReadBlock(grays) != grays.size() || grays[0] == grays[1]) return false;

  CImageResolutionInfo copy = *this;
  // The engine takes a set bit as white.
  const bool isOneDarker = grays[1] < grays[0];
  // With grays 255 and 90, sample 1 is the darker and the bits are inverted, so that 0 is black.
  // With 40 and 200 they stay, and only the colour space changes.
  if (isOneDarker && !copy.Apply(ZEB::MakeObject<ZEB::CInvertDecodeFilter>(copy.m_samples), 1)) return false;
  copy.colorSpace = m_document->GetDeviceColorSpace(eDeviceGray);
  // Apply has not run if nothing was inverted, yet the colour space differs from the source.
  copy.m_modified = true;
  *this = std::move(copy);
  return true;
}

bool CImageResolutionInfo::Resample(double targetDPI, double thresholdDPI) {
  // With a target of 300 and a threshold of 400, an axis at 350 stays and one at 600 is reduced.
  // The second test keeps a threshold below the target from asking for enlargement.
  const auto isTooFine = [=](double resolution) { return resolution >= thresholdDPI && resolution > targetDPI; };
  if (thresholdDPI < 0 || !(isTooFine(m_xResolution) || isTooFine(m_yResolution))) return true;
  if (!(targetDPI > 0)) return false;

  CImageResolutionInfo copy = *this;
  // The result is not needed: if the colours cannot be split, the conversion to gray below takes
  // them as they are.
  if (IsBitonal() && !IsGray()) copy.SplitTwoColours();
  // Neither single bits nor palette indices can be averaged.
  if ((IsBitonal() || IsIndexed()) && !(IsColor() ? copy.ToRGB8() : copy.ToGray8())) return false;
  const CScaledImageInfo wanted{copy, targetDPI / m_xResolution, targetDPI / m_yResolution};
  const auto filter = ZEB::MakeObject<CResampleFilter>(copy.m_samples, wanted);
  if (!copy.Apply(filter, copy.bitsPerComponent)) return false;
  // Taken from the filter, so that the size agrees with the samples it delivers.
  copy.width = filter->GetOutputInfo().width;
  copy.height = filter->GetOutputInfo().height;
  // An axis below the target keeps its value: 600 by 200 with a target of 300 is recorded as 300
  // by 200.
  copy.m_xResolution = std::min(m_xResolution, targetDPI);
  copy.m_yResolution = std::min(m_yResolution, targetDPI);
  // This asks about the image before the change; the copy is 8-bit gray by now and has to return
  // to one bit.
  if (IsBitonal() && !copy.ToBitonal()) return false;
  *this = std::move(copy);
  return true;
}

// One-bit samples in an ICC-based space pass unchanged; other one-bit images go through ToBitonal,
// which returns at once for gray.
bool CImageResolutionInfo::PrepareForEngine() {
  // In a palette or a tint, 0 need not be black.
  if (IsBitonal()) return Has(eICCBased) || ToBitonal();
  return IsColor() ? ToRGB8() : ToGray8();
}

// Expects samples as PrepareForEngine leaves them, since the depth of the record is derived from
// the kind of image alone.
CImageResolutionInfo::TFilling CImageResolutionInfo::FillOCRImage(TIFF::COCRImage& record) const {
  record.width = static_cast<uint32_t>(width);
  record.height = static_cast<uint32_t>(height);
  record.bitsPerPixel = IsBitonal() ? 1 : IsColor() ? 24 : 8;
  record.xResolution = m_xResolution;
  record.yResolution = m_yResolution;
  if (!Allocate(record)) return TFilling::OutOfMemory;
  const size_t size = size_t{record.bytesPerRow} * record.height;
  // The rows of the record have no padding, so one read fills them all. After a short read the
  // pixels stay allocated, and the caller still has to free them.
  return m_samples->ReadBlock({record.pixels, size}) == size ? TFilling::Filled : TFilling::SamplesShort;
}

bool OrientUpright(TIFF::COCRImage& record, int orientation) {
  const int index = orientation - kFirstTurnedOrientation;
  // Orientation 1 gives index -1; it and values outside the table leave the record as it is and
  // count as success.
  if (index < 0 || index >= std::ssize(kRearrangements)) return true;
  const auto [transpose, mirrorX, mirrorY] = kRearrangements[index];

  TIFF::COCRImage upright;
  upright.width = transpose ? record.height : record.width;
  upright.height = transpose ? record.width : record.height;
  upright.bitsPerPixel = record.bitsPerPixel;
  if (!Allocate(upright)) return false;

  // 0 for bilevel images, which are moved bit by bit below.
  const size_t pixelSize = record.bitsPerPixel / 8;
  for (size_t y = 0; y < upright.height; ++y) {
    uint8_t* row = upright.pixels + y * upright.bytesPerRow;
    for (size_t x = 0; x < upright.width; ++x) {
      size_t sourceX = transpose ? y : x, sourceY = transpose ? x : y;
      if (mirrorX) sourceX = record.width - 1 - sourceX;
      if (mirrorY) sourceY = record.height - 1 - sourceY;
      const uint8_t* source = record.pixels + sourceY * record.bytesPerRow;
      if (pixelSize == 0) {
        // Moves the source bit to the top, isolates it and shifts it into place: from column 10 to
        // column 3, byte 1 is shifted left by 2, masked and shifted right by 3, which sets 0x10 in
        // byte 0.
        row[x / 8] |= ((source[sourceX / 8] << sourceX % 8) & 0x80) >> x % 8;
      } else {
        for (size_t i = 0; i < pixelSize; ++i) row[x * pixelSize + i] = source[sourceX * pixelSize + i];
      }
    }
  }

  std::swap(record.pixels, upright.pixels);
  record.width = upright.width;
  record.height = upright.height;
  record.bytesPerRow = upright.bytesPerRow;
  // The resolutions belong to the axes and change places with them.
  if (transpose) std::swap(record.xResolution, record.yResolution);
  return true;
}

COCRImgDecodeFilter::COCRImgDecodeFilter(const TIFF::COCRImage& image)
    : CFilter(nullptr), m_image(image), m_rowSize(GetPackedRowSize(image)) {
  // Counts packed bytes only: 5 rows of 10 one-bit pixels make 10 bytes, even if each row occupies
  // 4 in memory.
  if (IsValid()) m_length = static_cast<int64_t>(m_rowSize * image.height);
}

// A stride shorter than a packed row is refused, as the copy in OnRead would run beyond the row.
bool COCRImgDecodeFilter::IsValid() const {
  const uint32_t bits = m_image.bitsPerPixel;
  return m_image.pixels && (bits == 1 || bits == 8 || bits == 24) && m_rowSize > 0 && m_image.height > 0 &&
         m_image.bytesPerRow >= m_rowSize;
}

size_t COCRImgDecodeFilter::GetBlockSize() const { return ZEB::GetRowBlockSize(m_rowSize, m_image.height); }

size_t COCRImgDecodeFilter::OnRead(std::span<uint8_t> buffer) {
  size_t done = 0;
  while (done < buffer.size() && m_position < m_length) {
    // The position counts packed bytes: with rows of 2 bytes stored 4 apart, position 5 is row 2,
    // column 1, at offset 9 in memory.
    const size_t row = m_position / m_rowSize, column = m_position % m_rowSize;
    // Stops at the end of the row, so that the padding behind it is skipped by the next turn of
    // the loop.
    const size_t count = std::min(m_rowSize - column, buffer.size() - done);
    std::memcpy(buffer.data() + done, m_image.pixels + row * m_image.bytesPerRow + column, count);
    done += AdvancePosition(count);
  }
  return done;
}

}  // namespace PDF
