// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "color/cms/cms.h"
#include "color/cms/lcms_profile.h"

struct _cmsContext_struct;

namespace DOC {

// A transform of Little CMS. In XYZ pixels 1.0 is 0x8000.
class ClcmsTransform final : public CColorTransform {
 public:
  ClcmsTransform(const ClcmsProfile& source, const ClcmsProfile& destination, TColorFormat sourceFormat,
                 TColorFormat destinationFormat, const CTransformOptions& options);

  bool IsValid() const override { return m_handle != nullptr; }
  bool Transform(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count) const override;

 private:
  std::unique_ptr<void, void (*)(void*)> m_handle;
  TColorFormat m_sourceFormat;
  TColorFormat m_destinationFormat;
};

// Colour management over ICC profiles, by Little CMS. The profiles that it builds are of version 2.2, which every part
// of PDF/A allows.
class Clcms final : public CCMS {
 public:
  // A file that cannot be opened is ignored; one that holds no profile makes the system invalid.
  explicit Clcms(std::u16string_view rgbProfilePath = {}, std::u16string_view cmykProfilePath = {});

  // sGray, sRGB and a CMYK output profile: the defaults where no file is configured.
  static std::unique_ptr<ClcmsProfile> CreateBuiltInGrayProfile();
  static std::unique_ptr<ClcmsProfile> CreateBuiltInRGBProfile();
  static std::unique_ptr<ClcmsProfile> CreateBuiltInCMYKProfile();

  // This library's own context, which leaves the host's use of Little CMS alone and sends errors to the trace.
  static _cmsContext_struct* GetContext();

  bool IsValid() const override;

  std::unique_ptr<CColorProfile> CreateDefaultGrayProfile() const override;
  std::unique_ptr<CColorProfile> CreateDefaultRGBProfile() const override;
  std::unique_ptr<CColorProfile> CreateDefaultCMYKProfile() const override;
  std::unique_ptr<CColorProfile> CreateXYZProfile() const override;
  std::unique_ptr<CColorProfile> CreateCalGray(const TVector3& white, double gamma) const override;
  std::unique_ptr<CColorProfile> CreateCalRGB(const TVector3& white, const TCalRGBMatrix& matrix,
                                              const TVector3& gamma) const override;
  // CreateDefaultCMYKProfile gives the same profile from then on.
  std::unique_ptr<CColorProfile> CreateCalCmyk(const TNeugebauerPrimaries& primaries) override;
  std::unique_ptr<CColorProfile> CreateLab(const TVector3& white) const override;
  std::unique_ptr<CColorProfile> CreateProfile(ZEB::IByteStream& iccData) const override;

 private:
  class CLibraryHandle;

  std::unique_ptr<CColorTransform> OnCreateTransform(const CColorProfile& source, const CColorProfile& destination,
                                                     TColorFormat sourceFormat, TColorFormat destinationFormat,
                                                     const CTransformOptions& options) const override;

  std::optional<std::vector<uint8_t>> m_rgbSource;
  std::optional<std::vector<uint8_t>> m_cmykSource;
};

}  // namespace DOC
