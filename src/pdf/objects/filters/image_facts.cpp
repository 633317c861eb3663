// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/filters/image_facts.h"

#include <algorithm>

namespace PDF {
namespace {

// Gathers the size, depth and colour space of an image from its dictionary. CImageFacts::Of tries
// the long key before the short one and passes the colour space to CColorSpaceFacts::Of, which
// finds its name in a table. An unknown space gives empty facts, not an error.
struct Family {
  std::string_view name;
  std::string_view abbreviation;
  int code;
  int components;
};

constexpr int kFromParameters = 0;

constexpr Family kFamilies[] = {
    {"DeviceGray", "G", 0, 1},
    {"DeviceRGB", "RGB", 1, 3},
    {"DeviceCMYK", "CMYK", 2, 4},
    {"CalGray", "", 3, 1},
    {"CalRGB", "", 4, 3},
    {"Lab", "", 5, 3},
    {"ICCBased", "", 6, kFromParameters},
    {"Indexed", "I", 7, 1},
    {"Separation", "", 10, 1},
    {"DeviceN", "", 11, kFromParameters},
};

CObjectPtr GetEntry(const CObjectPtr& image, std::string_view key, std::string_view abbreviation) {
  const CObjectPtr value = image[key];
  return value ? value : image[abbreviation];
}

// A negative size becomes 0; converted as it is, it would turn into a huge one.
uint32_t ToSize(const CObjectPtr& value) { return std::max(value.GetIntegerValue(), 0); }

}  // namespace

CColorSpaceFacts CColorSpaceFacts::Of(const CObjectPtr& colorSpace) {
  const std::string_view name = (colorSpace.IsArray() ? colorSpace[0] : colorSpace).GetName();
  const Family* family =
      std::ranges::find_if(kFamilies, [name](const Family& f) { return f.name == name || f.abbreviation == name; });
  if (name.empty() || family == std::end(kFamilies)) return {};
  int components = family->components;
  if (components == kFromParameters) {
    // DeviceN has one component for each name in its array, so two names give 2; ICCBased states
    // the number as N in its profile stream.
    components = name == "DeviceN" ? colorSpace[1].GetSize() : colorSpace[1]["N"].GetIntegerValue();
  }
  if (components < 1) return {};
  return {family->name, family->code, components};
}

CImageFacts CImageFacts::Of(const CObjectPtr& image) {
  // A missing depth is read as 1 below, and hasBitsPerComponent tells it from a stated 1.
  const CObjectPtr bits = GetEntry(image, "BitsPerComponent", "BPC");
  const CObjectPtr colorSpace = GetEntry(image, "ColorSpace", "CS");
  return {
      .width = ToSize(GetEntry(image, "Width", "W")),
      .height = ToSize(GetEntry(image, "Height", "H")),
      .bitsPerComponent = bits.GetIntegerValue(1),
      .hasBitsPerComponent = static_cast<bool>(bits),
      .colorSpace = colorSpace,
      .space = CColorSpaceFacts::Of(colorSpace),
  };
}

}  // namespace PDF
