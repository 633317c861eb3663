// SPDX-License-Identifier: Apache-2.0
#include "converter/images/image_samples.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "base/checked_size.h"
#include "color/images/image_size_filter.h"
#include "color/images/sample_filters.h"
#include "color/spaces/color_space.h"
#include "converter/converter.h"
#include "pdf/objects/filters/filter_factory.h"
#include "streams/filters/dct.h"
#include "streams/filters/jbig2.h"
#include "streams/filters/jpx.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

int CountComponents(const CImageInfo& info) { return info.colorSpace ? info.colorSpace->GetComponentCount() : 1; }

template <class Decoder>
std::optional<CImageDimensions> GetDimensions(const ZEB::CStreamPtr& data) {
  const auto* decoder = dynamic_cast<const Decoder*>(data.Get());
  if (!decoder) return std::nullopt;
  const CImageDimensions size = {static_cast<int>(decoder->GetParameters().width),
                                 static_cast<int>(decoder->GetParameters().height)};
  return size.width > 0 && size.height > 0 ? std::optional(size) : std::nullopt;
}

// Whether the components of JPEG 2000 data, or the columns of their palette, are as many as the colours of their
// space. A profile may have 1, 3 or 4.
bool HoldsOnlyColors(const ZEB::CJPXParameters& found) {
  const uint32_t count = found.palette.empty() ? found.components : found.paletteChannels;
  switch (found.colorSpace) {
    case ZEB::TJPXColorSpace::Gray:
      return count == 1;
    case ZEB::TJPXColorSpace::CMYK:
      return count == 4;
    case ZEB::TJPXColorSpace::ICC:
      return count == 1 || count == 3 || count == 4;
    default:
      return count == 3;
  }
}

bool IsWholeReal(const CObjectPtr& value) {
  return value.IsReal() && value.GetRealValue() == std::trunc(value.GetRealValue());
}

}  // namespace

bool IsIndexed(const CImageInfo& info) {
  return info.colorSpace && info.colorSpace->GetFamily() == DOC::TColorSpaceFamily::eIndexed;
}

bool HasFilter(const CObjectPtr& filters, std::string_view name) {
  const auto matches = [name](const CObjectPtr& filter) {
    return filter.IsName() && CFilterFactory::GetFullName(filter.GetName()) == name;
  };
  return matches(filters) || std::ranges::any_of(filters.Elements(), matches);
}

bool CarriesOpacityInData(const CObjectPtr& image) {
  if (image["SMaskInData"].GetIntegerValue() <= 0 || !HasFilter(image["Filter"], "JPXDecode")) return false;
  const ZEB::CStreamPtr data = image.GetDecodedStream();
  const auto* decoder = dynamic_cast<const ZEB::CJPXDecodeFilter*>(data.Get());
  if (!decoder || !decoder->IsValid()) return true;
  // The opacity of palette data is a column of the palette, which the decoder delivers only where it gives the
  // palette's colours. Some readers take a component or a column beyond the colours for opacity, though no channel
  // definition makes it one.
  const ZEB::CJPXParameters& found = decoder->GetParameters();
  if (found.opacityChannel != ZEB::CJPXParameters::kNoOpacity || decoder->HoldsPaletteOpacity()) return true;
  return !HoldsOnlyColors(found);
}

bool HasDepthBetweenThoseAllowed(const CImage& image) {
  constexpr int kPdf14Depth = 8;
  const int depth = image.GetBitsPerComponent();
  if (depth <= 0 || depth >= kPdf14Depth || std::has_single_bit(static_cast<unsigned>(depth))) return false;
  if (image.IsImageMask()) return false;
  // The image codecs deliver samples of their own depth, whatever the dictionary says (DCT data have 8 bits), so those
  // are no samples of this depth to widen.
  for (const std::string_view codec : {"DCTDecode", "JPXDecode", "JBIG2Decode", "CCITTFaxDecode"}) {
    if (HasFilter(image["Filter"], codec) || HasFilter(image["F"], codec)) return false;
  }
  return image.GetColorSpace() != nullptr;
}

ZEB::CStreamPtr WidenToEightBits(const CImage::CSamples& samples) {
  if (!IsIndexed(samples.info)) return ZEB::MakeObject<CConvertTo8BPCFilter>(samples.stream, samples.info);
  // The mapping that takes each index for itself.
  const double indices[] = {0, std::exp2(samples.info.bitsPerComponent) - 1};
  return ZEB::MakeObject<CApplyDecodeFilter>(samples.stream, samples.info, indices);
}

CObjectPtr WidenDecode(const CObjectPtr& decode, const CImageInfo& format) {
  if (!IsIndexed(format) || !decode.IsArray() || decode.GetSize() < 2) return decode;
  const double low = decode[0].GetRealValue(), high = decode[1].GetRealValue();
  const double widening = UINT8_MAX / (std::exp2(format.bitsPerComponent) - 1);
  return MakeArray({MakeReal(low), MakeReal(low + (high - low) * widening)});
}

CImage::CSamples OpenSamples(const CImage& image) {
  // The JPEG 2000 decoder completes the dictionary, so it is opened first.
  const ZEB::CStreamPtr data = image.GetDecodedStream();
  CImage::CSamples samples = {ZEB::IsUsable(data) ? data : nullptr, image.GetInfo()};
  FitJPXSamples(samples);
  return samples;
}

namespace {

// ISO 32000-1, table 89: the CCITTFaxDecode and JBIG2Decode filters always deliver samples of 1 bit, and the
// RunLengthDecode and DCTDecode filters samples of 8 bits. The last filter of a chain delivers the samples.
std::optional<int> GetDepthOfFilter(const CObjectPtr& image) {
  const CObjectPtr filter = image.Has("Filter") ? image["Filter"] : image["F"];
  const CObjectPtr last = filter.IsArray() ? filter[static_cast<int>(filter.GetSize()) - 1] : filter;
  if (!last.IsName()) return std::nullopt;
  const std::string_view name = CFilterFactory::GetFullName(last.GetName());
  if (name == "CCITTFaxDecode" || name == "JBIG2Decode") return 1;
  if (name == "RunLengthDecode" || name == "DCTDecode") return 8;
  return std::nullopt;
}

// A depth of 1 to 8 bits is one that samples may have (those between the allowed ones are widened, see
// HasDepthBetweenThoseAllowed), and so is 16; another, such as 12, is no depth that the copy can write or widen.
bool IsDepthOfSamples(int64_t depth) { return (depth >= 1 && depth <= 8) || depth == 16; }

// ISO 32000-1, 7.4.6 and 7.4.7: the BitsPerComponent of an image of CCITT or JBIG2 data shall be 1, the only depth
// that their samples have; another one, which readers take for samples of that depth or draw nothing of, is unusable.
// Data of 8 bits are read at a depth between the allowed ones as they are declared.
bool IsUnusableDepthOfData(int64_t depth, int filtered) {
  return filtered == 1 ? depth != 1 : !IsDepthOfSamples(depth);
}

// ISO 32000-1, table 89: BitsPerComponent is an integer. poppler draws nothing of an image whose depth is a real, MuPDF
// draws it at the whole part of that number, which the copy takes. Beyond any depth, the part is cut to 32 bits.
int64_t TruncateDepth(double depth) {
  constexpr double kLimit = std::numeric_limits<int32_t>::max();
  return static_cast<int64_t>(std::trunc(std::clamp(depth, -kLimit, kLimit)));
}

// What is wrong with the depth of an image, and the depth that the copy gives it.
enum class TDepthFault { NotAnInteger, NotOfTheData, Missing };
struct CDepthRepair {
  int depth;
  TDepthFault fault;
  int64_t declared = 0;
  int filtered = 0;
};

std::optional<CDepthRepair> FindDepthRepair(const CImage& image) {
  using enum TDepthFault;
  const CObjectPtr depth = image.Has("BitsPerComponent") ? image["BitsPerComponent"] : image["BPC"];
  const std::optional<int> filtered = image.IsImageMask() ? std::nullopt : GetDepthOfFilter(image);
  // Data that tell their own depth have 0 here.
  const int ofFilter = filtered.value_or(0);
  if (depth.IsNumber() && !depth.IsInteger() && !image.IsImageMask()) {
    const int64_t whole = TruncateDepth(depth.GetRealValue());
    const bool ofTheData = ofFilter == 0 || !IsUnusableDepthOfData(whole, ofFilter);
    return CDepthRepair{ofTheData ? static_cast<int>(whole) : ofFilter, NotAnInteger};
  }
  if (ofFilter != 0 && depth.IsInteger() && IsUnusableDepthOfData(depth.GetInteger64Value(), ofFilter)) {
    return CDepthRepair{ofFilter, NotOfTheData, depth.GetInteger64Value(), ofFilter};
  }
  if (!image.LacksDepth()) return std::nullopt;
  return CDepthRepair{ofFilter != 0 ? ofFilter : CImage::kMissingDepth, depth.IsNull() ? Missing : NotAnInteger};
}

// The depth that ReportUnusableDepth gives the image, where it gives one.
std::optional<int> GetDepthTaken(const CImage& image) {
  const std::optional<CDepthRepair> repair = FindDepthRepair(image);
  return repair ? std::optional(repair->depth) : std::nullopt;
}

}  // namespace

std::optional<int> ReportUnusableDepth(CConverter& converter, const CImage& image) {
  const std::optional<CDepthRepair> repair = FindDepthRepair(image);
  if (!repair) return std::nullopt;
  switch (repair->fault) {
    case TDepthFault::NotAnInteger:
      converter.ReportError({TEventKind::Corrupt}, PDF_E_VALTYPE, {{"key", "BitsPerComponent"}, {"type", "integer"}});
      break;
    case TDepthFault::NotOfTheData:
      converter.ReportError({TEventKind::Corrupt}, PDF_E_VALREQ,
                            {{"key", "BitsPerComponent"}, {"v1", repair->declared}, {"v2", repair->filtered}});
      break;
    case TDepthFault::Missing:
      converter.ReportError({TEventKind::Corrupt}, PDF_E_KEYREQ, {{"key", "BitsPerComponent"}});
      break;
  }
  return repair->depth;
}

void ReportStencilMaskOfAnotherDepth(CConverter& converter, const CObjectPtr& mask) {
  if (!CImage(mask).IsImageMask()) return;
  const CObjectPtr depth = mask.Has("BitsPerComponent") ? mask["BitsPerComponent"] : mask["BPC"];
  if (depth && CImage(mask).GetBitsPerComponent() != 1) {
    converter.ReportError({TEventKind::Corrupt}, PDF_W_INCONSISTENCY,
                          {{"key1", "ImageMask"}, {"key2", "BitsPerComponent"}});
  }
}

void TakeStencilDepth(const CObjectPtr& image) {
  if (!CImage(image).IsImageMask()) return;
  const std::string_view key = image.Has("BitsPerComponent") ? "BitsPerComponent" : "BPC";
  if (const CObjectPtr depth = image[key]; depth.IsNumber() && !depth.IsInteger()) image.AddEntry(key, MakeInteger(1));
}

void ReportInterpolationTurnedOff(CConverter& converter) {
  converter.ReportError({TEventKind::ColorManagement}, PDF_W_VALREQ,
                        {{"key", "Interpolate"}, {"v1", "true"}, {"v2", "false"}});
}

bool TakeMissingSoftMaskDepth(const CImage& softMask, CImage::CSamples& samples) {
  if (!softMask.LacksDepth()) return false;
  samples.info.bitsPerComponent = CImage::kMissingDepth;
  return true;
}

CImage::CSamples OpenSoftMaskSamples(CConverter& converter, const CImage& image) {
  CImage::CSamples samples = OpenSamples(image);
  if (samples.stream && CountComponents(samples.info) > 1 && HasFilter(image["Filter"], "JPXDecode")) {
    // The colour conversion takes samples of up to 8 bits.
    if (samples.info.bitsPerComponent == 16) {
      samples.stream = ZEB::MakeObject<CConvertTo8BPCFilter>(samples.stream, samples.info);
      samples.info.bitsPerComponent = 8;
    }
    if (samples.info.bitsPerComponent <= 8) {
      samples.stream = ZEB::MakeObject<CConvertToGrayFilter>(samples.stream, samples.info);
      samples.info.bitsPerComponent = 8;
    }
  }
  samples.info.colorSpace = converter.GetInput().GetDeviceColorSpace(DOC::TColorSpaceFamily::eDeviceGray);
  return samples;
}

std::optional<ZEB::CError> FindUnusableSize(const CObjectPtr& image) {
  for (const auto& [key, abbreviation] : {std::pair{"Width", "W"}, std::pair{"Height", "H"}}) {
    const CObjectPtr value = image.Has(key) ? image[key] : image[abbreviation];
    if (!value) return ZEB::CError(PDF_E_KEYREQ, {{"key", key}});
    if (!value.IsInteger() && !IsWholeReal(value)) {
      return ZEB::CError(PDF_E_VALTYPE, {{"key", key}, {"type", "integer"}});
    }
    if (value.GetIntegerValue() <= 0) {
      return ZEB::CError(PDF_E_VALPROHIB, {{"key", key}, {"val", value.GetIntegerValue()}});
    }
  }
  return std::nullopt;
}

std::optional<ZEB::CError> FindUnusableDepth(const CObjectPtr& image) {
  const CImage read(image);
  const CObjectPtr depth = image.Has("BitsPerComponent") ? image["BitsPerComponent"] : image["BPC"];
  if (read.IsImageMask() || !depth.IsInteger() || IsDepthOfSamples(depth.GetInteger64Value())) return std::nullopt;
  if (GetDepthOfFilter(image) || HasFilter(image.Has("Filter") ? image["Filter"] : image["F"], "JPXDecode")) {
    return std::nullopt;
  }
  return ZEB::CError(PDF_E_VALREQ,
                     {{"key", "BitsPerComponent"}, {"v1", depth.GetInteger64Value()}, {"v2", "1, 2, 4, 8 or 16"}});
}

std::optional<ZEB::CError> FindUndrawnImage(const CObjectPtr& image) {
  if (std::optional<ZEB::CError> fault = FindUnusableSize(image)) return fault;
  if (std::optional<ZEB::CError> fault = FindUnusableDepth(image)) return fault;
  const CObjectPtr space = image.Has("ColorSpace") ? image["ColorSpace"] : image["CS"];
  if (space && !space.IsNull() && !space.IsName() && !space.IsArray() &&
      HasFilter(image.Has("Filter") ? image["Filter"] : image["F"], "JPXDecode")) {
    return ZEB::CError(PDF_E_INVCS);
  }
  if (CImage(image).IsImageMask()) return std::nullopt;
  // A soft mask, or a stencil mask given as a stream (an array is a colour key).
  for (const std::string_view key : {"SMask", "Mask"}) {
    const CObjectPtr mask = image[key];
    if (!mask.IsStream()) continue;
    if (std::optional<ZEB::CError> fault = FindUnusableSize(mask)) return fault;
    if (std::optional<ZEB::CError> fault = FindUnusableDepth(mask)) return fault;
  }
  return std::nullopt;
}

std::optional<ZEB::CError> FindUnpaddableSamples(const CConverter& converter, const CObjectPtr& image) {
  if (!image.IsStream() || !converter.HasObjectMark(image, TObjectMark::ImageDataShort)) return std::nullopt;
  const CImage read(image);
  CImageInfo info = read.GetInfo();
  // The samples are read at the depth that the copy gives an image whose own is unusable.
  const std::optional<int> taken = GetDepthTaken(read);
  if (taken) info.bitsPerComponent = *taken;
  const int64_t expected = taken ? GetSampleDataSize(info) : read.GetDataSize();
  if (expected <= kMaxPaddedImageSize) return std::nullopt;
  // The data of a codec that tell a size of their own are read at that size, where it is smaller.
  if (const std::optional<CImageDimensions> coded = GetImageFilterDimensions(image)) {
    if (GetSampleDataSize({info.colorSpace, info.bitsPerComponent, coded->width, coded->height}) <=
        kMaxPaddedImageSize) {
      return std::nullopt;
    }
  }
  const ZEB::CStreamPtr data = image.GetDecodedStream();
  return ZEB::CError(PDF_E_IMAGEDATA, {{"l1", expected}, {"l2", CountBytes(data).value_or(0)}});
}

std::optional<CImageDimensions> GetImageFilterDimensions(const CObjectPtr& image) {
  const ZEB::CStreamPtr data = image.GetDecodedStream();
  if (const auto size = GetDimensions<ZEB::CDCTDecodeFilter>(data)) return size;
  if (const auto size = GetDimensions<ZEB::CJPXDecodeFilter>(data)) return size;
  return GetDimensions<ZEB::CJBIG2DecodeFilter>(data);
}

int64_t GetSampleDataSize(const CImageInfo& info) {
  constexpr uint64_t kLargest = std::numeric_limits<int64_t>::max();
  if (std::min({info.width, info.height, info.bitsPerComponent}) < 0) return 0;
  const std::optional<size_t> row = ZEB::CheckedRowBytes(info.width, CountComponents(info), info.bitsPerComponent);
  return static_cast<int64_t>(row ? ZEB::CheckedMultiply(*row, info.height).value_or(kLargest) : kLargest);
}

bool FitSamples(CConverter& converter, CImage::CSamples& samples) {
  if (!samples.stream) samples.stream = ZEB::MakeObject<ZEB::CMemoryStream>();
  const int64_t size = GetSampleDataSize(samples.info);
  if (size > kMaxPaddedImageSize) return false;
  samples.stream =
      ZEB::MakeObject<CImageSizeFilter>(samples.stream, converter.GetErrorContext(), size, samples.info.colorSpace);
  return true;
}

void ReportChannelsBeyondColorSpace(CConverter& converter, const CImage& image) {
  if (CarriesOpacityInData(image)) return;  // A channel beyond the colours is the opacity, which goes to a mask.
  const ZEB::CStreamPtr data = image.GetDecodedStream();
  const auto* decoder = dynamic_cast<const ZEB::CJPXDecodeFilter*>(data.Get());
  if (!decoder || !decoder->IsValid()) return;
  const ZEB::CJPXParameters& layout = decoder->GetParameters();
  CImageInfo format = image.GetInfo();
  format.bitsPerComponent = static_cast<int>(layout.bitsPerComponent);
  const bool hasOpacity = layout.opacityChannel != ZEB::CJPXParameters::kNoOpacity;
  if (!format.colorSpace || layout.bitsPerComponent < 8 ||
      std::cmp_less_equal(layout.components - (hasOpacity ? 1 : 0), CountComponents(format))) {
    return;
  }
  const std::optional<size_t> row = ZEB::CheckedRowBytes(format.width, layout.components, format.bitsPerComponent);
  const std::optional<size_t> length = row ? ZEB::CheckedMultiply(*row, format.height) : std::nullopt;
  converter.ReportError({TEventKind::Corrupt}, PDF_E_IMAGEDATA,
                        {{"l1", GetSampleDataSize(format)}, {"l2", static_cast<int64_t>(length.value_or(0))}});
}

void ReportUnpaddedSamples(CConverter& converter, const CImage::CSamples& samples) {
  const int64_t length = CountBytes(samples.stream).value_or(0);
  samples.stream->Reset();
  converter.ReportError({TEventKind::Corrupt}, PDF_E_IMAGEDATA,
                        {{"l1", GetSampleDataSize(samples.info)}, {"l2", length}});
}

CObjectPtr FitColorKey(const CObjectPtr& ranges, const CImageInfo& format) {
  const int64_t values = format.colorSpace ? int64_t{2} * format.colorSpace->GetComponentCount() : 0;
  if (values == 0 || ranges.GetSize() < values) return {};
  const double largestSample = std::exp2(format.bitsPerComponent) - 1;
  const CObjectPtr fitted = MakeArray();
  for (int i = 0; i < values; i += 2) {
    const double low = ranges[i].GetIntegerValue(), high = ranges[i + 1].GetIntegerValue();
    const double cutLow = std::max(low, 0.0), cutHigh = std::min(high, largestSample);
    if (cutLow > cutHigh) return {};
    fitted.Add(MakeInteger(static_cast<int64_t>(cutLow)));
    fitted.Add(MakeInteger(static_cast<int64_t>(cutHigh)));
  }
  return fitted;
}

std::optional<int64_t> CountBytes(const ZEB::CStreamPtr& stream) {
  if (!ZEB::IsUsable(stream)) return std::nullopt;
  std::array<uint8_t, ZEB::kDefaultBlockSize> block;
  int64_t total = 0;
  while (const size_t count = stream->ReadSome(block)) {
    if (count == ZEB::kReadFailed) return std::nullopt;
    total += static_cast<int64_t>(count);
  }
  return total;
}

}  // namespace PDF
