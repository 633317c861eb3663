// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>

#include "color/cms/cms.h"
#include "color/spaces/color_space_family.h"
#include "pdf/objects/compliance.h"

// Which ICC profiles can stand for a device colour space.
namespace PDF {

// ISO 19005-1, 6.2.2; ISO 19005-2, 6.2.3. The major version is the top byte.
inline bool IsProfileVersionAllowed(uint32_t version, const CCompliance& target) {
  constexpr uint32_t kLatestOfPart1 = 0x02FFFFFF;
  constexpr uint32_t kLatestOfPart2 = 0x04FFFFFF;
  return !target.isPdfA || version <= (target.part == 1 ? kLatestOfPart1 : kLatestOfPart2);
}

constexpr std::optional<DOC::TColorSpaceFamily> GetProfileFamily(DOC::TProfileColorSpace space) {
  switch (space) {
    case DOC::TProfileColorSpace::eGray:
      return DOC::TColorSpaceFamily::eDeviceGray;
    case DOC::TProfileColorSpace::eRGB:
      return DOC::TColorSpaceFamily::eDeviceRGB;
    case DOC::TProfileColorSpace::eCMYK:
      return DOC::TColorSpaceFamily::eDeviceCMYK;
    default:
      return std::nullopt;
  }
}

}  // namespace PDF
