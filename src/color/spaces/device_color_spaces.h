// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "color/spaces/family_interfaces.h"

// The device spaces copy and widen gray by themselves; all else goes through the system's default profiles.
namespace DOC {

// Declares the three device spaces, which differ in component count, in pixel format and in how
// much they convert by themselves. Each constructor selects the device profile of its own format,
// which serves the conversions that the overrides pass on to CColorSpace. The overrides take the
// cases that need only copying, reordering or clamping.
class CDeviceGrayColorSpace : public IDeviceColorSpace {
 public:
  // CColorSpace is a virtual base, so the most derived class initialises it. This initialiser is
  // ignored when a subclass is constructed, and the subclass must pass the system itself.
  explicit CDeviceGrayColorSpace(CCMS& cms) : CColorSpace(cms) { SetDeviceProfile(TColorFormat::eGray); }

  TColorSpaceFamily GetFamily() const override { return TColorSpaceFamily::eDeviceGray; }
  int GetComponentCount() const override { return 1; }

 protected:
  bool OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                        TColorFormat format) const override;
  std::optional<CColor> OnConvertColor(const CColor& color, TColorFormat format) const override;
};

class CDeviceRGBColorSpace : public IDeviceColorSpace {
 public:
  explicit CDeviceRGBColorSpace(CCMS& cms) : CColorSpace(cms) { SetDeviceProfile(TColorFormat::eRGB); }

  TColorSpaceFamily GetFamily() const override { return TColorSpaceFamily::eDeviceRGB; }
  int GetComponentCount() const override { return 3; }

 protected:
  // RGB and BGRA output are made directly; other formats go to the base class.
  bool OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                        TColorFormat format) const override;
  std::optional<CColor> OnConvertColor(const CColor& color, TColorFormat format) const override;
};

class CDeviceCMYKColorSpace : public IDeviceColorSpace {
 public:
  explicit CDeviceCMYKColorSpace(CCMS& cms) : CColorSpace(cms) { SetDeviceProfile(TColorFormat::eCMYK); }

  TColorSpaceFamily GetFamily() const override { return TColorSpaceFamily::eDeviceCMYK; }
  int GetComponentCount() const override { return 4; }

 protected:
  bool OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                        TColorFormat format) const override;
  std::optional<CColor> OnConvertColor(const CColor& color, TColorFormat format) const override;
};

}  // namespace DOC
