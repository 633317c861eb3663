// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "color/spaces/basic_color_space.h"

namespace PDF {
class CFunction;
}

// What the families add to CColorSpace, or promise of it. A dynamic_cast of a space gives the one of its family.
namespace DOC {

class IDeviceColorSpace : public virtual CColorSpace {
 public:
  // eDeviceGray, eDeviceRGB or eDeviceCMYK.
  TColorSpaceFamily GetDeviceKind() const { return GetFamily(); }
};

class ICalibratedColorSpace : public virtual CColorSpace {
 public:
  CColor GetWhitePoint() const override = 0;
  CColor GetBlackPoint() const override = 0;
};

class ICalGrayColorSpace : public virtual ICalibratedColorSpace {
 public:
  CColor GetGamma() const override = 0;
};

class ICalRGBColorSpace : public virtual ICalibratedColorSpace {
 public:
  CColor GetGamma() const override = 0;
  TCalRGBMatrix GetMatrix() const override = 0;
};

class ILabColorSpace : public virtual ICalibratedColorSpace {
 public:
  std::span<const double> GetRange() const override = 0;
};

class IICCBasedColorSpace : public virtual CColorSpace {
 public:
  // The ICC data, positioned at their start; null if the space has no usable profile.
  virtual ZEB::CStreamPtr GetProfileStream() const = 0;
};

class IIndexedColorSpace : public virtual CColorSpace {
 public:
  std::span<const uint8_t> GetLookup() const override = 0;
};

class ITintColorSpace : public virtual CColorSpace {
 public:
  // Null if the space has none that fits it, or mixes its colorants itself.
  virtual const PDF::CFunction* GetTintTransform() const = 0;
};

class ISeparationColorSpace : public virtual ITintColorSpace {
 public:
  std::string_view GetColorantName() const { return GetComponentName(0); }
};

// Hands out the items of a collection one after another.
template <class TItem>
class IExtractor : public ZEB::CObject {
 public:
  virtual void Reset() = 0;
  // Empty at the end.
  virtual TItem Next() = 0;
};

using ISpotColorantExtractor = IExtractor<ZEB::CObjectPtr<ISeparationColorSpace>>;

// DeviceN spaces, whether or not their subtype is NChannel.
class INChannelColorSpace : public virtual ITintColorSpace {
 public:
  std::string_view GetColorantName(int index) const { return GetComponentName(index); }

  // Over the Separation spaces of the Colorants dictionary. It must not outlive this space.
  virtual ZEB::CObjectPtr<ISpotColorantExtractor> CreateSpotColorantExtractor() const = 0;
  // Adds to the Colorants dictionary, or replaces the colorant of that name.
  virtual void AddColorant(ISeparationColorSpace& colorant) = 0;

  // Only NChannel spaces have these.
  virtual CColorSpace* GetProcessColorSpace() const { return nullptr; }
  virtual std::string_view GetProcessComponentName(int /*index*/) const { return {}; }
};

}  // namespace DOC
