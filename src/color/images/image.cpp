// SPDX-License-Identifier: Apache-2.0
#include "color/images/image.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "base/checked_size.h"
#include "base/geometry/transform_matrix.h"
#include "color/images/channel_filter.h"
#include "color/images/sample_filters.h"
#include "color/spaces/color_space.h"
#include "color/spaces/color_space_store.h"
#include "color/spaces/icc_based_color_space.h"
#include "streams/filters/invert.h"
#include "streams/filters/jpx.h"

namespace PDF {
namespace {

// Answers questions about an image dictionary and hands out its samples. GetSampleStream decodes
// once into m_samples and complements them there if Decode descends; GetRemainingDecode works out
// what is then left of Decode, and GetMappedSamples applies it. SetSamples and Recompress drop
// that stream, while SetColorSpace and SetImageMask drop the cached m_colorSpace. Opening a JPEG
// 2000 decoder can complete entries of the dictionary, so the colour space is asked for before the
// depth.
constexpr double kPointsPerInch = 72;
// Also marks a product that overflowed, which callers test for before they go on computing.
constexpr int64_t kMaxSize = std::numeric_limits<int64_t>::max();

// Filters are listed in the order of decoding, so the last one yields the samples.
bool IsJPXCoded(const CObjectPtr& image) {
  const CObjectPtr filter = image["Filter"];
  return (filter.IsArray() ? filter[filter.GetSize() - 1] : filter).EqualsName("JPXDecode");
}

// A negative factor gives 0 and an overflow gives kMaxSize. In a chain the limit holds through any
// further factor above 0.
int64_t MultiplySizes(int64_t a, int64_t b) {
  if (a < 0 || b < 0) return 0;
  return static_cast<int64_t>(std::min<uint64_t>(ZEB::CheckedMultiply(a, b).value_or(kMaxSize), kMaxSize));
}

// ISO 32000-1, table 90.
std::vector<double> GetDefaultDecode(const CImageInfo& info) {
  if (!info.colorSpace) return {0, 1};
  // Indexed samples are used as they are, as indices: 4 bits map to 0 to 15, not to 0 to 1.
  if (info.colorSpace->GetFamily() == DOC::TColorSpaceFamily::eIndexed)
    return {0, std::exp2(info.bitsPerComponent) - 1};
  const std::span<const double> ranges = info.colorSpace->GetRange();
  return {ranges.begin(), ranges.end()};
}

// A flag for each byte of a pixel: whether it belongs to one of the first colour channels.
std::vector<uint8_t> SelectColorBytes(const ZEB::CJPXParameters& layout, int wanted) {
  std::vector<uint8_t> flags;
  for (int channel = 0; std::cmp_less(channel, layout.components); ++channel) {
    // The opacity channel is passed over without using up the count: with 4 channels of 8 bits,
    // opacity in channel 0 and 3 wanted, the flags are 0, 1, 1, 1. At 16 bits each flag appears
    // twice.
    const bool keep = wanted > 0 && channel != layout.opacityChannel;
    flags.insert(flags.end(), layout.bitsPerComponent / 8, keep);
    wanted -= keep;
  }
  return flags;
}

}  // namespace

// The full key wins if both are present; the abbreviation is the one that inline images may use.
CObjectPtr CImage::GetEntry(std::string_view key, std::string_view abbreviation) const {
  const CObjectPtr value = (*this)[key];
  return value ? value : (*this)[abbreviation];
}

int CImage::GetBitsPerComponent() const {
  const CObjectPtr depth = GetEntry("BitsPerComponent", "BPC");
  if (depth.IsNumber() && !depth.IsInteger() && IsImageMask()) return 1;
  return depth.GetIntegerValue(1);
}

bool CImage::LacksDepth() const {
  const CObjectPtr filter = GetEntry("Filter", "F");
  const bool isJPXCoded = (filter.IsArray() ? filter[filter.GetSize() - 1] : filter).EqualsName("JPXDecode");
  return !IsImageMask() && !GetEntry("BitsPerComponent", "BPC").IsNumber() && !isJPXCoded;
}

// Keeps only what the store created. The DeviceGray fallback is not cached, so a ColorSpace entry
// that is completed later still gets its turn.
CColorSpace* CImage::GetColorSpace() const {
  if (m_colorSpace || !*this) return m_colorSpace;
  CColorSpaceStore* store = m_colorSpaces ? m_colorSpaces : CColorSpaceStore::Of(*this);
  if (!store) return nullptr;
  if (!IsImageMask()) {
    // Opening the decoder enters the colour space of the JPEG 2000 data in the dictionary.
    if (!(*this)["ColorSpace"] && IsJPXCoded(*this)) GetSampleStream();
    m_colorSpace = store->Create(GetEntry("ColorSpace", "CS"));
  }
  return m_colorSpace ? m_colorSpace : store->GetDeviceColorSpace(DOC::TColorSpaceFamily::eDeviceGray);
}

int CImage::GetComponentCount() const {
  const CColorSpace* space = GetColorSpace();
  return space ? space->GetComponentCount() : 1;
}

int64_t CImage::GetBytesPerRow() const {
  // This comes first: it may complete BitsPerComponent.
  const int components = GetComponentCount();
  const int64_t bits = MultiplySizes(MultiplySizes(GetWidth(), GetBitsPerComponent()), components);
  // Rounds up without adding to the bits first, which could overflow: 10 pixels of 3 components at
  // 1 bit are 30 bits, so 4 bytes.
  return bits == kMaxSize ? kMaxSize : bits / 8 + (bits % 8 != 0);
}

int64_t CImage::GetDataSize() const { return MultiplySizes(GetHeight(), GetBytesPerRow()); }

CColorSpace* CImage::GetDeclaredDeviceSpace() const {
  return IsImageMask() ? nullptr : PDF::GetDeclaredDeviceSpace(GetColorSpace());
}

// Computed as in GetBytesPerRow and GetDataSize, but with the component count of the declared
// space in place of the actual one.
std::optional<int64_t> CImage::GetDeclaredDataSize() const {
  const CColorSpace* device = GetDeclaredDeviceSpace();
  if (!device) return std::nullopt;
  const int64_t bits = MultiplySizes(MultiplySizes(GetWidth(), GetBitsPerComponent()), device->GetComponentCount());
  return MultiplySizes(GetHeight(), bits == kMaxSize ? kMaxSize : bits / 8 + (bits % 8 != 0));
}

// The first pair speaks for all components; GetRemainingDecode corrects those that differ.
bool CImage::IsComplemented() const {
  const CObjectPtr decode = GetDecode();
  return decode.IsArray() && decode[0].GetRealValue() > decode[1].GetRealValue();
}

// Callers share one stream and thus its position. If decoding gives no stream, nothing is cached
// and the next call tries again.
ZEB::CStreamPtr CImage::GetSampleStream() const {
  if (!m_samples) {
    m_samples = GetDecodedStream();
    if (m_samples && IsComplemented()) m_samples = ZEB::MakeObject<ZEB::CInvertDecodeFilter>(m_samples);
  }
  return m_samples;
}

std::vector<double> CImage::GetRemainingDecode() const {
  const CObjectPtr decode = GetDecode();
  if (!decode.IsArray()) return {};
  const std::vector<double> defaults = GetDefaultDecode(GetInfo());
  // The sample stream complements every component, also those for which a short array gives no pair: these keep the
  // default mapping, so the complement is undone for them.
  const int swap = IsComplemented();
  // An odd last value is ignored, and so are pairs beyond the components of the colour space.
  const int given = std::min<int>(decode.GetSize() / 2 * 2, defaults.size());
  std::vector<double> remaining(defaults.size());
  for (int i = 0; i < std::ssize(remaining); ++i) {
    // With swap at 1, the index i ^ swap exchanges the two values of a pair. Gray with [1 0]
    // becomes [0 1], the default, so nothing remains. RGB with just [1 0] becomes [0 1 1 0 1 0],
    // whose last two pairs undo the complement.
    remaining[i] = i < given ? decode[i ^ swap].GetRealValue() : defaults[i ^ swap];
  }
  return remaining == defaults ? std::vector<double>() : remaining;
}

CImage::CSamples CImage::GetMappedSamples() const {
  CSamples samples = {GetSampleStream(), GetInfo()};
  if (const std::vector<double> decode = GetRemainingDecode(); !decode.empty()) {
    // The filter is built with the depth of its source; only afterwards does info take the depth
    // of its output.
    samples.stream = ZEB::MakeObject<CApplyDecodeFilter>(samples.stream, samples.info, decode);
    samples.info.bitsPerComponent = 8;
  }
  return samples;
}

std::optional<CImage::CSplitSamples> CImage::SplitSMaskInData() {
  if ((*this)["SMaskInData"].GetIntegerValue() == 0) return std::nullopt;
  const ZEB::CStreamPtr samples = GetSampleStream();
  // The cast also fails if Decode descends, as the decoder is then wrapped in the inverting
  // filter, and the image is not split.
  const auto* decoder = dynamic_cast<const ZEB::CJPXDecodeFilter*>(samples.Get());
  if (!decoder || !decoder->IsValid()) return std::nullopt;
  const ZEB::CJPXParameters& layout = decoder->GetParameters();
  const int depth = static_cast<int>(layout.bitsPerComponent);
  // The decoder completes a missing BitsPerComponent; one that the image gives must be the depth of the data.
  const bool isGivenDepth = (*this)["BitsPerComponent"].GetIntegerValue(depth) == depth;
  if ((depth != 8 && depth != 16) || !isGivenDepth || layout.opacityChannel < 0 ||
      std::cmp_greater_equal(layout.opacityChannel, layout.components)) {
    return std::nullopt;
  }
  if (!(*this)["BitsPerComponent"]) SetBitsPerComponent(depth);

  // The channel filter keeps bytes, so a channel of 16-bit samples has two places in its mask.
  const size_t sampleSize = static_cast<size_t>(depth) / 8;
  // For RGB and alpha at 16 bits, with alpha as channel 3, the colour mask is 1 1 1 1 1 1 0 0 and
  // the alpha mask its opposite.
  const auto select = [&](bool keepAlpha) {
    std::vector<uint8_t> mask(layout.components * sampleSize, !keepAlpha);
    std::fill_n(mask.begin() + static_cast<ptrdiff_t>(layout.opacityChannel * sampleSize), sampleSize, keepAlpha);
    return ZEB::MakeObject<CChannelFilter>(samples, std::move(mask));
  };
  return CSplitSamples{.color = select(false), .alpha = select(true)};
}

CImage::CResolution CImage::GetResolution(const CTransformMatrix& placement, TMasks masks) const {
  int width = GetWidth(), height = GetHeight();
  if (masks == TMasks::eConsider) {
    // A colour key has no grid of its own, and hides the soft mask all the same.
    const CObjectPtr mask = GetEntry("Mask", "SMask");
    if (mask.IsDictionary()) {
      width = std::max(width, mask["Width"].GetIntegerValue());
      height = std::max(height, mask["Height"].GetIntegerValue());
    }
  }
  // The length of a side vector of the placed image, so rotation makes no difference: 300 pixels
  // along (0, 144) span 2 inches and give 150 dots per inch.
  const auto inches = [](double x, double y) { return std::sqrt(x * x + y * y) / kPointsPerInch; };
  return {width / inches(placement.a, placement.b), height / inches(placement.c, placement.d)};
}

void CImage::InitXObject() {
  AddEntry("Type", MakeName("XObject"));
  AddEntry("Subtype", MakeName("Image"));
}

void CImage::SetColorSpace(CObjectPtr colorSpace) {
  m_colorSpace = nullptr;
  AddEntry("ColorSpace", std::move(colorSpace));
}

// ColorSpace goes even if isMask is false, so a colour space for the image has to be set after
// this call.
void CImage::SetImageMask(bool isMask) {
  m_colorSpace = nullptr;
  AddEntry("ImageMask", MakeBoolean(isMask));
  DeleteEntry("ColorSpace");
}

// Decode goes because GetSampleStream and GetMappedSamples have already applied it; if it stayed,
// it would take effect twice.
bool CImage::SetSamples(const ZEB::CStreamPtr& samples, std::string_view filter, const CObjectPtr& parameters) {
  m_samples = nullptr;
  DeleteEntry("Decode");
  return Encode(samples, filter, parameters);
}

bool CImage::Recompress(std::string_view filter, const CObjectPtr& parameters) {
  // A colour key refers to the samples as they are stored.
  const bool keepDecode = GetMask().IsArray() || !GetRemainingDecode().empty();
  // This pointer holds the stream while m_samples is cleared ahead of Encode.
  const ZEB::CStreamPtr samples = keepDecode ? GetDecodedStream() : GetSampleStream();
  if (!ZEB::IsUsable(samples)) return false;
  if (!keepDecode) return SetSamples(samples, filter, parameters);
  m_samples = nullptr;
  return Encode(samples, filter, parameters);
}

// Without Columns a decoder would assume rows of 1728 pixels.
CObjectPtr MakeGroup4Parameters(int width) {
  return MakeDictionary({{"K", MakeInteger(-1)}, {"Columns", MakeInteger(width)}});
}

void FitJPXSamples(CImage::CSamples& samples) {
  const auto* decoder = dynamic_cast<const ZEB::CJPXDecodeFilter*>(samples.stream.Get());
  if (!decoder) return;
  const ZEB::CJPXParameters& layout = decoder->GetParameters();
  const int components = samples.info.colorSpace ? samples.info.colorSpace->GetComponentCount() : 1;
  samples.info.bitsPerComponent = static_cast<int>(layout.bitsPerComponent);
  // Below 8 bits SelectColorBytes would give no flags at all, since it divides the depth by 8, so
  // such samples keep all their channels.
  if (std::cmp_greater(layout.components, components) && layout.bitsPerComponent >= 8) {
    samples.stream = ZEB::MakeObject<CChannelFilter>(samples.stream, SelectColorBytes(layout, components));
  }
}

}  // namespace PDF
