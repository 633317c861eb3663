// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "color/images/image.h"

// Access to the data of images, inline or not, for re-encoding.
namespace PDF {

class CConverter;

// No image is padded to more than this, since a few bytes of a file can declare any size.
inline constexpr int64_t kMaxPaddedImageSize = int64_t{1} << 29;

struct CImageDimensions {
  int width;
  int height;
};

bool IsIndexed(const CImageInfo& info);

// Whether a Filter value, a name or an array, names this filter in its long or its short form.
bool HasFilter(const CObjectPtr& filters, std::string_view name);

// The decoded colour samples as they are stored, without Decode. JPEG 2000 data have their own depth, and lose the
// channels that the colour space has no use for. The stream is null if the data cannot be decoded.
CImage::CSamples OpenSamples(const CImage& image);

// The samples of an image that is a soft mask, in DeviceGray. ISO 32000-1, 11.6.5.3: a soft mask is gray. JPEG 2000
// data of colours tell their space themselves, and readers take the gray of those colours, so those samples, of 8 bits
// or of 16, are converted to 8-bit gray rather than read as gray bytes.
CImage::CSamples OpenSoftMaskSamples(CConverter& converter, const CImage& image);

// ISO 32000-1, table 89: SMaskInData means something for JPEG 2000 data only, and readers draw them opaque where they
// hold no opacity channel, so that then there is no opacity to lose. Data that cannot be read may hold one, and so
// may palette data.
bool CarriesOpacityInData(const CObjectPtr& image);

// ISO 32000-1, table 89: samples have 1, 2, 4, 8 or 16 bits. Readers that draw samples of 3, 5, 6 or 7 bits take each
// for the share of its range that it is, or for the index that it is in a palette, which samples of 8 bits keep. (The
// bits of a stencil mask are neither, and the data of an image codec are not of the depth that the dictionary gives.)
bool HasDepthBetweenThoseAllowed(const CImage& image);

// Readers differ on an image that lacks its depth: some draw nothing of it, others read its samples at 8 bits, the
// depth that it then takes. Where its filter decodes samples of one depth, it takes that one, also in place of a
// depth that no samples have (0, -1, 2^31 - 1) and, for CCITT or JBIG2 data of 1 bit, of any depth but 1. Reports such
// an image as corrupt, and gives the depth for the caller to give it.
std::optional<int> ReportUnusableDepth(CConverter& converter, const CImage& image);
// The depth of 1 bit that readers read a stencil mask whose depth is a real at, in place of a number that the copy
// would write as an integer.
void TakeStencilDepth(const CObjectPtr& image);
// ISO 32000-1, table 89: the samples of a stencil mask are of 1 bit. Of one whose depth is not 1, MuPDF and the copy
// read them at 1 bit, where poppler draws nothing of a stencil mask and reads one given as a soft mask (which is none,
// 11.6.5.2) at that depth: readers differ, which is reported. Both read one whose depth is a real at 1 bit, which is
// not. Inline images give their depth under BPC.
void ReportStencilMaskOfAnotherDepth(CConverter& converter, const CObjectPtr& mask);

// ISO 19005-2, 6.2.8: no image is interpolated. Readers draw a coarse image blockier without it, a change of look
// that PDF/A asks for: it is said in the words of the analysis, and costs no category.
void ReportInterpolationTurnedOff(CConverter& converter);

// The samples of a soft mask that lacks its depth at that depth; true when it lacks it.
bool TakeMissingSoftMaskDepth(const CImage& softMask, CImage::CSamples& samples);

// Such samples in 8 bits: indices keep their values, and other samples take the same share of the wider range.
ZEB::CStreamPtr WidenToEightBits(const CImage::CSamples& samples);

// The Decode array for the samples that WidenToEightBits makes of samples of this format, which maps them as before:
// a share of the range is the same share, and an index is stretched as the range is.
CObjectPtr WidenDecode(const CObjectPtr& decode, const CImageInfo& format);

// ISO 32000-1, 8.9.5: without a width and a height of its own an image is drawn by no reader, and it would leave the
// output malformed. Readers take them by the short names of inline images as well, and so does the copy of the image;
// they take a whole number written as a real one too, and so does the copy, but differ on one with a fraction. What
// is wrong with the first of them that is unusable.
std::optional<ZEB::CError> FindUnusableSize(const CObjectPtr& image);

// ISO 32000-1, table 89: samples have 1, 2, 4, 8 or 16 bits. No reader draws an image that is no stencil mask whose
// BitsPerComponent is no depth of any samples (0, -1, 32, 2^31 - 1) where its data have no depth of their own (see
// ReportUnusableDepth; JPEG 2000 data tell theirs). What is wrong with it.
std::optional<ZEB::CError> FindUnusableDepth(const CObjectPtr& image);

// What is wrong with an image that no reader draws: one of an unusable size or depth, one of JPEG 2000 data whose
// ColorSpace, which their own space gives way to, is of another kind than a space is written as (a string, a number),
// or one whose soft mask or stencil mask has such a size or depth (some readers then draw nothing of the image, others
// nothing of the page).
std::optional<ZEB::CError> FindUndrawnImage(const CObjectPtr& image);

// What is wrong with an image whose samples fall short of a size beyond kMaxPaddedImageSize, which the copy cannot
// pad them to, as the analysis of the input found. Some readers refuse an image so large, others draw nothing of it;
// kept, it would leave the output invalid. Data of a codec that tell a size small enough are read at that size.
std::optional<ZEB::CError> FindUnpaddableSamples(const CConverter& converter, const CObjectPtr& image);

// What the DCT, JPEG 2000 or JBIG2 data of an image say of its size.
std::optional<CImageDimensions> GetImageFilterDimensions(const CObjectPtr& image);

// The largest value if it overflows.
int64_t GetSampleDataSize(const CImageInfo& info);

// Cuts or pads the samples to the size of their format. A shortfall is reported, when they are read, to the converter.
// Beyond kMaxPaddedImageSize they stay as they are, and the result is false.
bool FitSamples(CConverter& converter, CImage::CSamples& samples);

// Where JPEG 2000 data hold more colour channels than the image's colour space has components, the samples keep the
// first channels only: the channels left out are reported, as is a shortfall, with the length that the space gives the
// samples and the length of the samples of every channel.
void ReportChannelsBeyondColorSpace(CConverter& converter, const CImage& image);

// For samples that are known to be short and that FitSamples has refused.
void ReportUnpaddedSamples(CConverter& converter, const CImage::CSamples& samples);

// ISO 32000-1, 8.9.6.4: a sample is masked when each of its components lies in its range. A range that reaches beyond
// the samples is cut to them, which masks the very same samples, as readers do; so do they take the first ranges of an
// array that holds more than one for each component. Empty when the array holds fewer, or when a range holds no sample,
// so that the key masks nothing.
CObjectPtr FitColorKey(const CObjectPtr& ranges, const CImageInfo& format);

// Reads to the end and returns the number of bytes; nothing if a read fails.
std::optional<int64_t> CountBytes(const ZEB::CStreamPtr& stream);

}  // namespace PDF
