// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>

#include "color/spaces/color_space_family.h"

namespace PDF {

// What a device colour space is called, in files and in events.
struct CDeviceFamily {
  DOC::TColorSpaceFamily family;
  std::string_view name;
  std::string_view abbreviation;
  std::string_view defaultName;
  // The resource under which content selects the space that replaces this one.
  std::string_view substituteName;
  std::string_view eventText;
  int components;
};

inline constexpr CDeviceFamily kDeviceFamilies[] = {
    {DOC::TColorSpaceFamily::eDeviceGray, "DeviceGray", "G", "DefaultGray", "DevGrayCS", "gray", 1},
    {DOC::TColorSpaceFamily::eDeviceRGB, "DeviceRGB", "RGB", "DefaultRGB", "DevRGBCS", "RGB", 3},
    {DOC::TColorSpaceFamily::eDeviceCMYK, "DeviceCMYK", "CMYK", "DefaultCMYK", "DevCMYKCS", "CMYK", 4},
};

// The family must be a device family.
constexpr const CDeviceFamily& GetDeviceFamily(DOC::TColorSpaceFamily family) {
  return kDeviceFamilies[static_cast<size_t>(family)];
}

// By name or abbreviation; null for any other text.
constexpr const CDeviceFamily* FindDeviceFamily(std::string_view name) {
  const CDeviceFamily* found = std::ranges::find_if(kDeviceFamilies, [name](const CDeviceFamily& device) {
    return name == device.name || name == device.abbreviation;
  });
  return found != std::end(kDeviceFamilies) ? found : nullptr;
}

constexpr const CDeviceFamily* FindDeviceFamilyWith(int components) {
  const CDeviceFamily* found = std::ranges::find(kDeviceFamilies, components, &CDeviceFamily::components);
  return found != std::end(kDeviceFamilies) ? found : nullptr;
}

}  // namespace PDF
