// SPDX-License-Identifier: Apache-2.0
#include "color/spaces/device_color_spaces.h"

#include <algorithm>
#include <array>

#include "color/cms/colorimetry.h"

namespace DOC {
namespace {

// `convert` gives the bytes of the output pixel for an input pixel of `InputSize` bytes.
template <size_t InputSize, class TConvert>
bool ConvertPixels(std::span<const uint8_t> input, std::span<uint8_t> output, TConvert convert) {
  auto target = output.begin();
  // The input length drives the loop, so it must be a multiple of InputSize, and the output must
  // have room for each converted pixel. With InputSize 3 and four-byte results, 6 bytes of input
  // make two steps and fill 8 bytes.
  for (size_t i = 0; i < input.size(); i += InputSize) target = std::ranges::copy(convert(&input[i]), target).out;
  return true;
}

// Reads the first `count` components and returns exactly that many, each limited to 0 to 1.
CColor ClampComponents(const CColor& color, int count) {
  CColor result;
  result.SetCount(count);
  for (int i = 0; i < count; ++i) result[i] = ClampToUnit(color[i]);
  return result;
}

using TPixel3 = std::array<uint8_t, 3>;
using TPixel4 = std::array<uint8_t, 4>;

}  // namespace

bool CDeviceGrayColorSpace::OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                                             TColorFormat format) const {
  switch (format) {
    case TColorFormat::eGray:
      return OnSamplesToBase(input, output, count);
    case TColorFormat::eRGB:
      return ConvertPixels<1>(input, output, [](const uint8_t* gray) { return TPixel3{*gray, *gray, *gray}; });
    case TColorFormat::eBGRA:
      return ConvertPixels<1>(input, output, [](const uint8_t* gray) { return TPixel4{*gray, *gray, *gray, 255}; });
    case TColorFormat::eCMYK:
      // Gray counts light and black counts ink, so the byte is inverted: 200 becomes 55. The
      // operator ~ works on int and gives -201, and the cast brings that back to 55.
      return ConvertPixels<1>(input, output, [](const uint8_t* gray) { return TPixel4{0, 0, 0, uint8_t(~*gray)}; });
    default:
      return CColorSpace::OnConvertSamples(input, output, count, format);
  }
}

std::optional<CColor> CDeviceGrayColorSpace::OnConvertColor(const CColor& color, TColorFormat format) const {
  // Clamped first, so that the black derived from it stays in range too: 1.2 becomes 1 and gives
  // black 0, and 0.25 gives black 0.75.
  const double gray = ClampToUnit(color[0]);
  if (format == TColorFormat::eCMYK) return CColor{0, 0, 0, 1 - gray};
  return format == TColorFormat::eRGB ? CColor{gray, gray, gray} : CColor{gray};
}

bool CDeviceRGBColorSpace::OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                                            TColorFormat format) const {
  if (format == TColorFormat::eRGB) return OnSamplesToBase(input, output, count);
  // Gray and CMYK output cannot be had by moving bytes, so the base class converts them.
  if (format != TColorFormat::eBGRA) return CColorSpace::OnConvertSamples(input, output, count, format);
  // The order of the components is reversed and the pixel made opaque: 10, 20, 30 becomes 30, 20,
  // 10, 255.
  return ConvertPixels<3>(input, output, [](const uint8_t* rgb) { return TPixel4{rgb[2], rgb[1], rgb[0], 255}; });
}

std::optional<CColor> CDeviceRGBColorSpace::OnConvertColor(const CColor& color, TColorFormat format) const {
  // Only a colour that stays RGB is clamped here; for other formats the base class receives it
  // unchanged.
  return format == TColorFormat::eRGB ? ClampComponents(color, 3) : CColorSpace::OnConvertColor(color, format);
}

bool CDeviceCMYKColorSpace::OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                                             TColorFormat format) const {
  // Samples that are already CMYK need no colour transform. Every other format, RGB and BGRA
  // included, is left to the base class.
  return format == TColorFormat::eCMYK ? OnSamplesToBase(input, output, count)
                                       : CColorSpace::OnConvertSamples(input, output, count, format);
}

std::optional<CColor> CDeviceCMYKColorSpace::OnConvertColor(const CColor& color, TColorFormat format) const {
  return format == TColorFormat::eCMYK ? ClampComponents(color, 4) : CColorSpace::OnConvertColor(color, format);
}

}  // namespace DOC
