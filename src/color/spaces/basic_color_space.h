// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/object.h"
#include "color/cms/cms.h"
#include "color/spaces/color.h"
#include "color/spaces/color_space_family.h"

namespace DOC {

// The format of the samples of a device space or of Lab; none for the other families.
constexpr TColorFormat GetFormatOf(TColorSpaceFamily family) {
  switch (family) {
    case TColorSpaceFamily::eDeviceGray:
      return TColorFormat::eGray;
    case TColorSpaceFamily::eDeviceRGB:
      return TColorFormat::eRGB;
    case TColorSpaceFamily::eDeviceCMYK:
      return TColorFormat::eCMYK;
    case TColorSpaceFamily::eLab:
      return TColorFormat::eLab;
    default:
      return TColorFormat::eNone;
  }
}

// Something that a document's pages refer to by name.
class IResource {
 public:
  // Writes it to the output file now, if it is an object of one and has changed.
  virtual void Flush() = 0;

 protected:
  ~IResource() = default;
};

class IColorSpace : public IResource {
 public:
  // As the file states it, which may be more than kMaxComponents. Such a space converts nothing.
  virtual int GetComponentCount() const = 0;

 protected:
  ~IColorSpace() = default;
};

// A colour space of any family: it describes itself and converts colours and rows of samples. Samples are one byte per
// component, interleaved, each mapping 0..255 onto its range. Conversions fill caches, so a space belongs to one thread
// at a time; they fail if a part of the space is missing or unusable, or a buffer is too short.
class CColorSpace : public ZEB::CObject, public IColorSpace {
 public:
  ~CColorSpace() override;

  bool IsValid() const override { return true; }
  void Flush() override {}

  virtual TColorSpaceFamily GetFamily() const = 0;
  // The family's name in PDF, zero-terminated.
  std::string_view GetName() const;
  // Empty for an index that the space does not have.
  virtual std::string_view GetComponentName(int index) const;
  // Whether it yields only grays, and whether it yields chromatic colours. Both or neither may hold.
  virtual bool IsGray() const { return GetComponentCount() == 1; }
  virtual bool IsColor() const { return GetComponentCount() > 1; }

  // A minimum and a maximum for each of the first kMaxComponents components.
  virtual std::span<const double> GetRange() const;

  CCMS& GetCMS() const { return m_cms; }
  virtual const CColorProfile* GetProfile() const { return GetOwnProfile(); }

  // These four throw PDF_E_FATAL for a family that has no such values.
  virtual CColor GetWhitePoint() const;
  virtual CColor GetBlackPoint() const;
  virtual CColor GetGamma() const;
  virtual TCalRGBMatrix GetMatrix() const;

  // The base of an Indexed space, the underlying space of a Pattern space.
  virtual CColorSpace* GetBase() const { return nullptr; }
  // The palette of an Indexed space, as samples of its base.
  virtual std::span<const uint8_t> GetLookup() const { return {}; }
  // Of an ICCBased, Separation or DeviceN space.
  virtual CColorSpace* GetAlternate() const { return nullptr; }

  virtual std::optional<CColor> ColorFrom8Bit(std::span<const uint8_t> pixel) const;

  // To samples of the base (Indexed) or alternate (Separation, DeviceN); the other families copy.
  bool SamplesToBase(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count) const;
  // The bytes per pixel that SamplesToBase writes.
  virtual int GetBaseComponentCount() const { return GetComponentCount(); }

  // To the system's default gray, RGB, CMYK or XYZ profile.
  bool ConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                      TColorFormat format) const;
  // `layout` is eRGB or eBGRA.
  bool SamplesToRGB(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                    TColorFormat layout = TColorFormat::eRGB) const {
    return ConvertSamples(input, output, count, layout);
  }
  bool SamplesToCMYK(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count) const {
    return ConvertSamples(input, output, count, TColorFormat::eCMYK);
  }
  bool SamplesToGray(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count) const {
    return ConvertSamples(input, output, count, TColorFormat::eGray);
  }
  bool SamplesToXYZ(std::span<const uint8_t> input, std::span<uint16_t> output, size_t count) const {
    return ConvertSamples(input, {reinterpret_cast<uint8_t*>(output.data()), output.size_bytes()}, count,
                          TColorFormat::eXYZ);
  }

  // `format` is eGray, eRGB or eCMYK. The count of `color` is not looked at. Through a profile, the result has the
  // precision of 8-bit samples.
  std::optional<CColor> ConvertColor(const CColor& color, TColorFormat format) const;
  std::optional<CColor> ColorToRGB(const CColor& color) const { return ConvertColor(color, TColorFormat::eRGB); }
  std::optional<CColor> ColorToCMYK(const CColor& color) const { return ConvertColor(color, TColorFormat::eCMYK); }
  std::optional<CColor> ColorToGray(const CColor& color) const { return ConvertColor(color, TColorFormat::eGray); }

  // Whether the samples are L*, a* and b* with ranges of their own, which are not those of TColorFormat::eLab.
  bool HasLabRanges() const;

 protected:
  explicit CColorSpace(CCMS& cms) : m_cms(cms) {}

  void SetProfile(std::unique_ptr<CColorProfile> profile, TColorFormat pixelFormat);
  // Most spaces of a document never convert a colour, so the next two make their profile when it is first asked for.
  void SetProfileMaker(std::function<std::unique_ptr<CColorProfile>()> make, TColorFormat pixelFormat);
  // Takes the system's default profile for that format.
  void SetDeviceProfile(TColorFormat pixelFormat);
  const CColorProfile* GetOwnProfile() const;
  TColorFormat GetPixelFormat() const { return m_pixelFormat; }

  // The spans hold exactly `count` pixels, at least one, and the space has 1 to kMaxComponents components.
  virtual bool OnSamplesToBase(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count) const;
  virtual bool OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                                TColorFormat format) const;
  virtual std::optional<CColor> OnConvertColor(const CColor& color, TColorFormat format) const;

  // The transform from the space's samples to the default profile for `format`; the system owns it.
  virtual const CColorTransform* FindTransform(TColorFormat format) const;

 private:
  bool IsConvertible() const;
  bool TransformLab(const CColorTransform& transform, std::span<const uint8_t> input, std::span<uint8_t> output,
                    size_t count) const;

  CCMS& m_cms;
  mutable std::unique_ptr<CColorProfile> m_ownedProfile;
  mutable const CColorProfile* m_profile = nullptr;
  mutable std::function<const CColorProfile*()> m_findProfile;
  TColorFormat m_pixelFormat = TColorFormat::eNone;
  mutable std::array<const CColorTransform*, static_cast<size_t>(TColorFormat::eProfile)> m_transforms{};
  mutable std::vector<uint8_t> m_labSamples;
};

}  // namespace DOC
