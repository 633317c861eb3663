// SPDX-License-Identifier: Apache-2.0
#include "color/spaces/named_color_spaces.h"

#include "color/spaces/color_space_store.h"

namespace PDF {

// Joins each device space's conversion behaviour with the PDF name object that stands for it, and
// lets a Pattern space pass its work on to the space under it. DOC::CColorSpace is a virtual base,
// so each of these constructors has to initialise it itself.
CDeviceGrayColorSpace::CDeviceGrayColorSpace(CColorSpaceStore& store)
    : DOC::CColorSpace(store.GetCMS()),
      PDF::CColorSpace(store, MakeName("DeviceGray")),
      DOC::CDeviceGrayColorSpace(store.GetCMS()) {}

CDeviceRGBColorSpace::CDeviceRGBColorSpace(CColorSpaceStore& store)
    : DOC::CColorSpace(store.GetCMS()),
      PDF::CColorSpace(store, MakeName("DeviceRGB")),
      DOC::CDeviceRGBColorSpace(store.GetCMS()) {}

CDeviceCMYKColorSpace::CDeviceCMYKColorSpace(CColorSpaceStore& store)
    : DOC::CColorSpace(store.GetCMS()),
      PDF::CColorSpace(store, MakeName("DeviceCMYK")),
      DOC::CDeviceCMYKColorSpace(store.GetCMS()) {}

CPatternColorSpace::CPatternColorSpace(CColorSpaceStore& store, const CObjectPtr& object)
    : DOC::CColorSpace(store.GetCMS()),
      PDF::CColorSpace(store, object),
      m_underlying(object.IsArray() ? CreatePart(object[1]) : nullptr) {}

std::string_view CPatternColorSpace::GetComponentName(int index) const {
  return m_underlying ? m_underlying->GetComponentName(index) : std::string_view();
}

bool CPatternColorSpace::OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                                          DOC::TColorFormat format) const {
  // XYZ is refused before the underlying space is asked; OnConvertColor passes every format on.
  return format != DOC::TColorFormat::eXYZ && m_underlying->ConvertSamples(input, output, count, format);
}

std::optional<DOC::CColor> CPatternColorSpace::OnConvertColor(const DOC::CColor& color,
                                                              DOC::TColorFormat format) const {
  // Precondition: the pattern has an underlying space, as [/Pattern /DeviceRGB] does.
  return m_underlying->ConvertColor(color, format);
}

}  // namespace PDF
