// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "color/spaces/color_space.h"
#include "color/spaces/device_color_spaces.h"

// The spaces that a bare name can stand for.
namespace PDF {

// Gives the device spaces and Pattern a common PDF::CColorSpace face. The device classes take
// their behaviour from their DOC counterparts and add only a constructor, whereas the Pattern
// class answers from the space under it.
class CDeviceGrayColorSpace final : public CColorSpace, public DOC::CDeviceGrayColorSpace {
 public:
  explicit CDeviceGrayColorSpace(CColorSpaceStore& store);
};

class CDeviceRGBColorSpace final : public CColorSpace, public DOC::CDeviceRGBColorSpace {
 public:
  explicit CDeviceRGBColorSpace(CColorSpaceStore& store);
};

class CDeviceCMYKColorSpace final : public CColorSpace, public DOC::CDeviceCMYKColorSpace {
 public:
  explicit CDeviceCMYKColorSpace(CColorSpaceStore& store);
};

// /Pattern, or [/Pattern underlying], whose colours are those of the underlying space.
class CPatternColorSpace final : public CColorSpace {
 public:
  CPatternColorSpace(CColorSpaceStore& store, const CObjectPtr& object);

  DOC::TColorSpaceFamily GetFamily() const override { return DOC::TColorSpaceFamily::ePattern; }
  // A bare /Pattern has no components; over DeviceCMYK it has four.
  int GetComponentCount() const override { return m_underlying ? m_underlying->GetComponentCount() : 0; }
  std::string_view GetComponentName(int index) const override;
  // Without an underlying space both this and IsColor are false, so one is not the negation of the
  // other.
  bool IsGray() const override { return m_underlying && m_underlying->IsGray(); }
  bool IsColor() const override { return m_underlying && m_underlying->IsColor(); }
  // Null for a bare /Pattern, so callers have to test it.
  CColorSpace* GetBaseColorSpace() const override { return m_underlying; }

 private:
  bool OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                        DOC::TColorFormat format) const override;
  std::optional<DOC::CColor> OnConvertColor(const DOC::CColor& color, DOC::TColorFormat format) const override;

  // Not deleted by this class.
  CColorSpace* m_underlying;
};

}  // namespace PDF
