// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "streams/stream.h"

namespace DOC {

enum class TProfileColorSpace : uint32_t { eUnknown = 0, eGray = 1, eRGB = 2, eCMYK = 3, eXYZ = 4, eLab = 5 };

// The layout of one pixel. Pixels follow each other without padding.
enum class TColorFormat : uint32_t {
  eNone = 0,
  eGray = 1,
  eRGB = 2,
  eBGRA = 3,  // Blue, green, red and 255.
  eCMYK = 4,
  eLab = 5,      // L = byte * 100 / 255; a and b = byte - 128.
  eXYZ = 6,      // Three 16-bit values in the machine's byte order.
  eProfile = 7,  // Asks CreateTransform for the profile's own format.
};

constexpr size_t GetPixelSize(TColorFormat format) {
  constexpr size_t kSizes[] = {1, 1, 3, 4, 4, 3, 6, 0};
  return kSizes[static_cast<size_t>(format)];
}

// The format of the samples of a profile of that colour space.
constexpr TColorFormat GetNativeFormat(TProfileColorSpace colorSpace) {
  using enum TColorFormat;
  constexpr TColorFormat kFormats[] = {eNone, eGray, eRGB, eCMYK, eXYZ, eLab};
  return kFormats[static_cast<size_t>(colorSpace)];
}

enum class TRenderingIntent { eAbsoluteColorimetric = 0, eRelativeColorimetric = 1, eSaturation = 2, ePerceptual = 3 };

struct CTransformOptions {
  TRenderingIntent intent = TRenderingIntent::eRelativeColorimetric;
  bool blackPointCompensation = false;
  bool optimize = true;
};

using TVector3 = std::array<double, 3>;

// The Matrix of a CalRGB space: XA, YA, ZA, XB, YB, ZB, XC, YC, ZC.
using TCalRGBMatrix = std::array<double, 9>;

// The sRGB colour that each combination of inks prints:
// paper, C, M, Y, K, CM, CY, CK, MY, MK, YK, CMY, CMK, CYK, MYK, CMYK.
using TNeugebauerPrimaries = std::array<TVector3, 16>;

// What the samples of a colour space mean, in the terms of one colour-management system.
class CColorProfile {
 public:
  virtual ~CColorProfile() = default;

  virtual bool IsValid() const = 0;
  virtual bool IsEqual(const CColorProfile* other) const = 0;
  virtual int GetComponentCount() const = 0;
  virtual TProfileColorSpace GetColorSpace() const = 0;
  virtual TColorFormat GetFormat() const = 0;

  // Both write ICC data, and fail for a profile that has none.
  virtual bool WriteTo(ZEB::IByteStream& stream) const = 0;
  virtual bool SaveToFile(std::u16string_view path) const = 0;

  // A few bytes that are equal for two profiles of one system only if they convert alike.
  virtual std::string GetFingerprint() const = 0;
};

// Converts rows of pixels from one profile to another. It does not need the profiles once it is made.
class CColorTransform {
 public:
  virtual ~CColorTransform() = default;

  virtual bool IsValid() const = 0;

  // Fails if a buffer is too short for `count` pixels.
  virtual bool Transform(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count) const = 0;
};

// A colour-management system: makes profiles and transforms. Every Create... answers null when it cannot.
class CCMS {
 public:
  // `engine` is empty, "lcms" or "msicm" for Little CMS; "neugebauer", "none" or the path of a file of primaries for
  // the built-in system, which also stands in when Little CMS cannot use the two optional profile files. Never null.
  static std::unique_ptr<CCMS> Create(std::string_view engine = {}, std::u16string_view rgbProfilePath = {},
                                      std::u16string_view cmykProfilePath = {});

  virtual ~CCMS();

  virtual bool IsValid() const = 0;

  virtual std::unique_ptr<CColorProfile> CreateDefaultGrayProfile() const = 0;
  virtual std::unique_ptr<CColorProfile> CreateDefaultRGBProfile() const = 0;
  virtual std::unique_ptr<CColorProfile> CreateDefaultCMYKProfile() const = 0;
  virtual std::unique_ptr<CColorProfile> CreateXYZProfile() const = 0;
  virtual std::unique_ptr<CColorProfile> CreateCalGray(const TVector3& white, double gamma) const = 0;
  virtual std::unique_ptr<CColorProfile> CreateCalRGB(const TVector3& white, const TCalRGBMatrix& matrix,
                                                      const TVector3& gamma) const = 0;
  virtual std::unique_ptr<CColorProfile> CreateCalCmyk(const TNeugebauerPrimaries& primaries) = 0;
  virtual std::unique_ptr<CColorProfile> CreateLab(const TVector3& white) const = 0;
  virtual std::unique_ptr<CColorProfile> CreateProfile(ZEB::IByteStream& iccData) const = 0;

  std::unique_ptr<CColorTransform> CreateTransform(const CColorProfile* source, const CColorProfile* destination,
                                                   TColorFormat sourceFormat, TColorFormat destinationFormat,
                                                   const CTransformOptions& options = {}) const;

  // A relative colorimetric transform that the system keeps for all profiles of equal content.
  const CColorTransform* GetSharedTransform(const CColorProfile* source, const CColorProfile* destination,
                                            TColorFormat sourceFormat, TColorFormat destinationFormat);

  // Each is made on first use, so that a document pays only for the colour spaces that it has.
  const CColorProfile* GetDefaultGrayProfile() const;
  const CColorProfile* GetDefaultRGBProfile() const;
  const CColorProfile* GetDefaultCMYKProfile() const;
  const CColorProfile* GetXYZProfile() const;

  // The one of these four that pixels of `format` refer to; null for Lab.
  const CColorProfile* GetDefaultProfile(TColorFormat format) const;

  // Applies to the three transforms below. A change invalidates those handed out before.
  void SetBlackPointCompensation(bool compensate);

  // Between the default profiles, made on first use.
  const CColorTransform* GetRGBToCMYKTransform();
  const CColorTransform* GetCMYKToRGBTransform2();  // To eRGB.
  const CColorTransform* GetCMYKToRGBTransform();   // To eBGRA.

 protected:
  CCMS();

 private:
  // The formats are concrete ones.
  virtual std::unique_ptr<CColorTransform> OnCreateTransform(const CColorProfile& source,
                                                             const CColorProfile& destination,
                                                             TColorFormat sourceFormat, TColorFormat destinationFormat,
                                                             const CTransformOptions& options) const = 0;

  const CColorTransform* GetDeviceTransform(std::unique_ptr<CColorTransform>& slot, TColorFormat sourceFormat,
                                            TColorFormat destinationFormat);

  mutable std::unique_ptr<CColorProfile> m_grayProfile;
  mutable std::unique_ptr<CColorProfile> m_rgbProfile;
  mutable std::unique_ptr<CColorProfile> m_cmykProfile;
  mutable std::unique_ptr<CColorProfile> m_xyzProfile;
  std::unique_ptr<CColorTransform> m_rgbToCmyk;
  std::unique_ptr<CColorTransform> m_cmykToRgb;
  std::unique_ptr<CColorTransform> m_cmykToBgra;
  std::unordered_map<std::string, std::unique_ptr<CColorTransform>> m_sharedTransforms;
  bool m_blackPointCompensation = false;
};

}  // namespace DOC
