// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <array>

#include "color/images/bitonal_filter.h"
#include "color/images/image.h"
#include "color/images/sample_filters.h"
#include "color/spaces/indexed_color_space.h"
#include "streams/filters/invert.h"

namespace PDF {
namespace {

using DOC::TColorSpaceFamily;

// Below this size JPEG's headers cost more than its compression saves.
constexpr int kMinJPEGSize = 16;
// The limits allow for rounding in palette colours: of 255 steps, 2 (0.008) still counts as black
// and 3 (0.012) does not.
constexpr double kBlackBelow = 0.01;
constexpr double kWhiteAbove = 0.99;

bool IsOfFamily(const CImageInfo& info, TColorSpaceFamily family) {
  return info.colorSpace && info.colorSpace->GetFamily() == family;
}

bool Is8BitGray(const CImageInfo& info) {
  return info.bitsPerComponent == 8 && IsOfFamily(info, TColorSpaceFamily::eDeviceGray);
}

// Indexed samples are excluded because a lossy change to an index would pick an unrelated colour.
// Without a colour space the count is 0, which rules JPEG out too.
bool SuitsJPEG(const CImageInfo& info) {
  const int components = info.colorSpace ? info.colorSpace->GetComponentCount() : 0;
  return (components == 1 || components == 3 || components == 4) && !IsOfFamily(info, TColorSpaceFamily::eIndexed) &&
         info.bitsPerComponent == 8 && std::min(info.width, info.height) >= kMinJPEGSize;
}

enum class TTone { eBlack, eWhite, eOther };

// All components must pass the same limit, so a saturated colour is eOther, as is an entry that
// cannot be converted.
TTone GetTone(const CIndexedColorSpace& palette, int index) {
  const std::optional<DOC::CColor> rgb = palette.ColorToRGB({static_cast<double>(index)});
  if (!rgb) return TTone::eOther;
  const auto [darkest, lightest] = std::ranges::minmax(rgb->GetComponents());
  return lightest < kBlackBelow ? TTone::eBlack : darkest > kWhiteAbove ? TTone::eWhite : TTone::eOther;
}

// Whether this is a 1-bit Indexed image whose two entries have these tones.
bool HasTwoTones(const CImageInfo& info, TTone first, TTone second) {
  const auto* palette = dynamic_cast<const CIndexedColorSpace*>(info.colorSpace);
  return palette && info.bitsPerComponent == 1 && GetTone(*palette, 0) == first && GetTone(*palette, 1) == second;
}

// Tries the conversion on a single pixel, with room for the largest number of components, so that
// an unsupported space is found before the image is changed.
bool CanConvertToGray(const CColorSpace& space) {
  const std::array<uint8_t, DOC::kMaxComponents> pixel{};
  uint8_t gray[1];
  return space.SamplesToGray(pixel, gray, 1);
}

}  // namespace

bool CImage::Compress() {
  CompressSamples();
  // A colour key is an array and not a stream, so it is passed over here.
  if (const CObjectPtr mask = GetMask(); mask.IsStream()) CImage(mask, m_colorSpaces).CompressSamples();
  // Recompressed directly, since CompressSamples could choose the lossy DCTDecode for an 8-bit
  // soft mask.
  if (CImage softMask = GetSMask(); softMask.IsStream() && !softMask["Filter"]) softMask.Recompress("FlateDecode");
  return true;
}

void CImage::CompressSamples() {
  if ((*this)["Filter"]) return;
  // This includes 1-bit Indexed images: the coding is lossless, so their indices survive.
  if (IsBitonal()) {
    Recompress("CCITTFaxDecode", MakeGroup4Parameters(GetWidth()));
  } else {
    // A colour key would no longer match after a lossy compression.
    Recompress(SuitsJPEG(GetInfo()) && !GetMask().IsArray() ? "DCTDecode" : "FlateDecode");
  }
}

// Validity is tested before any entry is written, so that a filter that cannot work leaves the
// image as it was. SetSamples comes last because the entries must describe the samples it encodes.
bool CImage::ReplaceSamples(const ZEB::CStreamPtr& samples, CObjectPtr colorSpace, int bitsPerComponent) {
  if (!samples->IsValid()) return false;
  SetBitsPerComponent(bitsPerComponent);
  SetColorSpace(std::move(colorSpace));
  return SetSamples(samples);
}

bool CImage::ConvertIndexedToBase() {
  if (!*this) return false;
  const auto* palette = dynamic_cast<const CIndexedColorSpace*>(GetColorSpace());
  if (!palette) return true;

  const auto [indices, info] = GetMappedSamples();
  // The index already equals the gray value, so changing the colour space is enough. Decode may
  // stay, since the default for 1-bit Indexed, 0 to 1, is that of DeviceGray too.
  if (HasTwoTones(info, TTone::eBlack, TTone::eWhite)) {
    SetColorSpace(MakeName("DeviceGray"));
    return true;
  }
  // With white first, index 0 has to become gray 1, hence the complement of each bit.
  if (HasTwoTones(info, TTone::eWhite, TTone::eBlack)) {
    return ReplaceSamples(ZEB::MakeObject<ZEB::CInvertDecodeFilter>(indices), MakeName("DeviceGray"), 1);
  }

  const CColorSpace* base = palette->GetBaseColorSpace();
  if (!base || !IsDeviceFamily(base->GetFamily())) return false;
  if (base->GetComponentCount() < 2 || !palette->HasUniformEntries()) {
    // Element 1 of an Indexed array is its base space, which the expanded samples are now in.
    return ReplaceSamples(ZEB::MakeObject<CConvertToBaseCSFilter>(indices, info), palette->GetObject()[1], 8);
  }
  ZEB::CStreamPtr gray =
      ZEB::MakeObject<CConvertToBaseCSFilter>(indices, info, CConvertToBaseCSFilter::TPalette::eGray);
  // CMYK values grow with ink but DeviceGray values with light, so they are complemented.
  if (base->GetFamily() == TColorSpaceFamily::eDeviceCMYK) gray = ZEB::MakeObject<ZEB::CInvertDecodeFilter>(gray);
  return ReplaceSamples(gray, MakeName("DeviceGray"), 8);
}

bool CImage::ConvertTo8BitGray() {
  // A stencil has no colours, and must keep its one bit.
  if (!GetColorSpace() || IsImageMask()) return false;
  // True even if a Decode mapping remains, so a caller that reads the samples next has to go
  // through GetMappedSamples.
  if (Is8BitGray(GetInfo())) return true;

  const auto [samples, info] = GetMappedSamples();
  if (IsOfFamily(info, TColorSpaceFamily::eDeviceGray)) {
    return ReplaceSamples(ZEB::MakeObject<CConvertTo8BPCFilter>(samples, info), MakeName("DeviceGray"), 8);
  }
  return CanConvertToGray(*info.colorSpace) &&
         ReplaceSamples(ZEB::MakeObject<CConvertToGrayFilter>(samples, info), MakeName("DeviceGray"), 8);
}

bool CImage::ConvertToBitonal(TDitheringAlgorithm algorithm) {
  if (!*this) return false;
  // One bit is already the goal. A palette of black and white is renamed to DeviceGray; with other
  // colours the image stays Indexed and still counts as success.
  if (const CImageInfo info = GetInfo(); info.bitsPerComponent == 1) {
    if (HasTwoTones(info, TTone::eBlack, TTone::eWhite)) SetColorSpace(MakeName("DeviceGray"));
    return true;
  }
  if (!ConvertTo8BitGray()) return false;
  // Fetched again after the conversion, which may have replaced the samples. If the image was
  // 8-bit gray from the start, this is where its Decode gets applied.
  const auto [gray, info] = GetMappedSamples();
  return ReplaceSamples(ZEB::MakeObject<CConvertToBitonalFilter>(gray, info, algorithm), MakeName("DeviceGray"), 1);
}

}  // namespace PDF
