// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "color/cms/cms.h"
#include "color/cms/colorimetry.h"

namespace DOC {

// A profile of the built-in system: a kind of colour space and, unless it is a plain device, its parameters.
class CDefaultProfile final : public CColorProfile {
 public:
  // Every kind of space carries all four members but reads only some of them. The rest should keep
  // their defaults, since they still count in the comparison and the fingerprint.
  struct CParameters {
    TVector3 gamma = {2.2, 2.2, 2.2};
    // The default matches what GetWhite answers for a plain device, so the two need no adaptation
    // between them.
    TVector3 white = kWhiteD65;
    // Used when the space is a source; FromXYZ does not read it.
    TMatrix3 rgbToXyz = kLinearSRGBToXYZ;
    TNeugebauerPrimaries primaries{};

    // Compares the doubles exactly, so the smallest difference makes IsIdentity treat two spaces
    // as different.
    bool operator==(const CParameters&) const = default;
  };

  // Leaves the parameters empty, which marks a plain device.
  explicit CDefaultProfile(TProfileColorSpace kind) : m_kind(kind) {}
  CDefaultProfile(TProfileColorSpace kind, const CParameters& parameters) : m_kind(kind), m_parameters(parameters) {}

  bool IsValid() const override { return true; }
  // Compares the kinds only.
  bool IsEqual(const CColorProfile* other) const override;
  int GetComponentCount() const override;
  TProfileColorSpace GetColorSpace() const override { return m_kind; }
  // Never eBGRA, which an RGB profile accepts only as an alternative.
  TColorFormat GetFormat() const override { return GetNativeFormat(m_kind); }
  bool WriteTo(ZEB::IByteStream&) const override { return false; }
  bool SaveToFile(std::u16string_view) const override { return false; }
  std::string GetFingerprint() const override;

  const std::optional<CParameters>& GetParameters() const { return m_parameters; }
  // The reference may point into this profile, so it must not outlive it.
  const TVector3& GetWhite() const { return m_parameters ? m_parameters->white : kWhiteD65; }

 private:
  TProfileColorSpace m_kind;
  // Empty selects the sRGB curve, or complementing for CMYK. Filled with defaults it is not the
  // same, because the gamma of 2.2 then applies as a plain power.
  std::optional<CParameters> m_parameters;
};

// Converts by closed formulas: in integers between plain devices, otherwise through XYZ (where 1.0 is 65535).
class CDefaultTransform final : public CColorTransform {
 public:
  CDefaultTransform(const CDefaultProfile& source, const CDefaultProfile& destination, TColorFormat sourceFormat,
                    TColorFormat destinationFormat);

  bool IsValid() const override;
  bool Transform(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count) const override;

 private:
  // Both methods handle one pixel and check no lengths; Transform does that beforehand for the
  // whole run.
  void ConvertDevicePixel(const uint8_t* input, uint8_t* output) const;
  void ConvertCalibratedPixel(const uint8_t* input, uint8_t* output) const;

  // Copies, which is why the transform can outlive the profiles it was made from.
  CDefaultProfile m_source;
  CDefaultProfile m_destination;
  TColorFormat m_sourceFormat;
  TColorFormat m_destinationFormat;
  // Tells that the two spaces are the same, not the formats; Transform compares those separately
  // before it copies bytes.
  bool m_identity;
  // Leads from the source white to the destination white. It is computed once, in the constructor,
  // because it is the same for each pixel.
  TMatrix3 m_adaptation;
};

// The colour-management system that works without ICC data.
class CDefaultCMS final : public CCMS {
 public:
  // Primaries whose first value is 0 count as none: CMYK is then converted by complementing.
  explicit CDefaultCMS(const TNeugebauerPrimaries& primaries = {});

  bool IsValid() const override { return true; }

  std::unique_ptr<CColorProfile> CreateDefaultGrayProfile() const override;
  std::unique_ptr<CColorProfile> CreateDefaultRGBProfile() const override;
  std::unique_ptr<CColorProfile> CreateDefaultCMYKProfile() const override;
  std::unique_ptr<CColorProfile> CreateXYZProfile() const override;
  std::unique_ptr<CColorProfile> CreateCalGray(const TVector3& white, double gamma) const override;
  std::unique_ptr<CColorProfile> CreateCalRGB(const TVector3& white, const TCalRGBMatrix& matrix,
                                              const TVector3& gamma) const override;
  std::unique_ptr<CColorProfile> CreateCalCmyk(const TNeugebauerPrimaries& primaries) override;
  std::unique_ptr<CColorProfile> CreateLab(const TVector3& white) const override;
  // Answers null without reading the stream.
  std::unique_ptr<CColorProfile> CreateProfile(ZEB::IByteStream&) const override { return nullptr; }

 private:
  std::unique_ptr<CColorTransform> OnCreateTransform(const CColorProfile& source, const CColorProfile& destination,
                                                     TColorFormat sourceFormat, TColorFormat destinationFormat,
                                                     const CTransformOptions& options) const override;

  // Copied into each default CMYK profile, so a profile does not depend on this object.
  TNeugebauerPrimaries m_primaries;
};

}  // namespace DOC
