// SPDX-License-Identifier: Apache-2.0
#include "color/cms/default_cms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DOC {
namespace {

using TKind = TProfileColorSpace;
using TParameters = CDefaultProfile::CParameters;
using TComponents = std::array<double, 4>;
using TRGBLevels = std::array<int, 3>;

// The D50 white of ICC's connection space. All three values are at most 1, so white fits the
// 16-bit XYZ format, whereas the Z of D65, 1.089, would be clipped.
constexpr TVector3 kConnectionWhite = {0.9642, 1.0, 0.8251};
constexpr double kXYZScale = 65535;
constexpr int kLabOffset = 128;

// eBGRA is the one format accepted besides a profile's own. eProfile never fits, since no colour
// space has it as its native format.
bool FormatFits(TColorFormat format, const CDefaultProfile& profile) {
  return format == profile.GetFormat() || (format == TColorFormat::eBGRA && profile.GetColorSpace() == TKind::eRGB);
}

// Compares the parameters themselves, because IsEqual looks at the kinds only and would take two
// CalRGB spaces with different gammas for the same one. Two plain devices of one kind match, as
// both have no parameters.
bool IsIdentity(const CDefaultProfile& source, const CDefaultProfile& destination) {
  if (source.GetColorSpace() != destination.GetColorSpace()) return false;
  // Printing by primaries and separating are not each other's inverse.
  if (source.GetColorSpace() == TKind::eCMYK && source.GetParameters()) return false;
  return source.GetParameters() == destination.GetParameters();
}

TRGBLevels ReadDeviceRGB(const uint8_t* pixel, TColorFormat format) {
  switch (format) {
    case TColorFormat::eGray:
      return {pixel[0], pixel[0], pixel[0]};
    case TColorFormat::eBGRA:
      return {pixel[2], pixel[1], pixel[0]};
    case TColorFormat::eCMYK: {
      // Black dims what each ink lets through. Ink 55 with black 155 gives 200 * 100 / 255 = 78,
      // rounded down.
      const auto light = [pixel](int ink) { return (255 - pixel[ink]) * (255 - pixel[3]) / 255; };
      return {light(0), light(1), light(2)};
    }
    // Only eRGB is meant to arrive here: CDefaultCMS gives its XYZ and Lab profiles parameters,
    // which keeps them off the integer path.
    default:
      return {pixel[0], pixel[1], pixel[2]};
  }
}

void WriteDeviceRGB(const TRGBLevels& rgb, uint8_t* pixel, TColorFormat format) {
  switch (format) {
    case TColorFormat::eGray:
      // The weights add up to 1023, not 1024, and the 512 rounds to nearest. White gives (255 *
      // 1023 + 512) >> 10 = 255; without the 512 it would be 254.
      pixel[0] = (306 * rgb[0] + 601 * rgb[1] + 116 * rgb[2] + 512) >> 10;
      break;
    case TColorFormat::eBGRA:
      std::ranges::reverse_copy(rgb, pixel);
      pixel[3] = 255;
      break;
    case TColorFormat::eCMYK: {
      const int lightest = std::ranges::max(rgb);
      // The lightest channel sets black, and the others are scaled by it. RGB 200, 100, 50 gives C
      // 0, M 127, Y 191, K 55. Pure black would divide by 0, so it gets full ink in all four
      // channels, unlike in SeparateRGB, which then uses black alone.
      for (size_t i = 0; i < rgb.size(); ++i) pixel[i] = lightest > 0 ? (lightest - rgb[i]) * 255 / lightest : 255;
      pixel[3] = 255 - lightest;
      break;
    }
    default:
      std::ranges::copy(rgb, pixel);
  }
}

// Gives components from 0 to 1, except for Lab, which keeps its own units. Components that the
// format lacks stay 0.
TComponents ReadPixel(const uint8_t* pixel, TColorFormat format) {
  switch (format) {
    case TColorFormat::eBGRA:
      return {pixel[2] / 255.0, pixel[1] / 255.0, pixel[0] / 255.0};
    case TColorFormat::eLab:
      return {pixel[0] * 100.0 / 255, pixel[1] - double{kLabOffset}, pixel[2] - double{kLabOffset}};
    case TColorFormat::eXYZ: {
      uint16_t xyz[3];
      // Copied bytewise because a pixel may start at an address that is not aligned for uint16_t.
      std::memcpy(xyz, pixel, sizeof xyz);
      return {xyz[0] / kXYZScale, xyz[1] / kXYZScale, xyz[2] / kXYZScale};
    }
    default: {
      TComponents components{};
      for (size_t i = 0; i < GetPixelSize(format); ++i) components[i] = pixel[i] / 255.0;
      return components;
    }
  }
}

void WritePixel(const TComponents& components, uint8_t* pixel, TColorFormat format) {
  // Truncates rather than rounds: 0.5 gives 127, and only a full 1 gives 255. NaN becomes 0
  // through ClampToUnit, which also keeps the cast in range.
  const auto level = [&components](size_t i) { return static_cast<uint8_t>(ClampToUnit(components[i]) * 255); };
  switch (format) {
    case TColorFormat::eBGRA:
      WriteDeviceRGB({level(0), level(1), level(2)}, pixel, format);
      break;
    case TColorFormat::eLab:
      // Relies on XYZToLab having limited the values: a = -128 is stored as 0 and a = 127 as 255.
      pixel[0] = static_cast<uint8_t>(components[0] * 255 / 100);
      pixel[1] = static_cast<uint8_t>(components[1] + kLabOffset);
      pixel[2] = static_cast<uint8_t>(components[2] + kLabOffset);
      break;
    case TColorFormat::eXYZ: {
      uint16_t xyz[3];
      for (size_t i = 0; i < 3; ++i) xyz[i] = static_cast<uint16_t>(ClampToUnit(components[i]) * kXYZScale);
      std::memcpy(pixel, xyz, sizeof xyz);
      break;
    }
    default:
      for (size_t i = 0; i < GetPixelSize(format); ++i) pixel[i] = level(i);
  }
}

TComponents Widen(const TVector3& v) { return {v[0], v[1], v[2]}; }

// The result is relative to the profile's own white; the caller must adapt it before handing it to
// FromXYZ for another profile.
TVector3 ToXYZ(const TComponents& c, const CDefaultProfile& profile) {
  const std::optional<TParameters>& parameters = profile.GetParameters();
  const TVector3& white = profile.GetWhite();
  // Without parameters the sRGB curve applies; with them, a plain power with the gamma of that
  // channel.
  const auto linear = [&](size_t i) { return parameters ? std::pow(c[i], parameters->gamma[i]) : DecodeSRGB(c[i]); };
  switch (profile.GetColorSpace()) {
    case TKind::eGray: {
      const double y = linear(0);
      return {white[0] * y, white[1] * y, white[2] * y};
    }
    case TKind::eRGB:
      return Multiply(parameters ? parameters->rgbToXyz : kLinearSRGBToXYZ, {linear(0), linear(1), linear(2)});
    case TKind::eCMYK:
      // Mixed inks are already an sRGB colour, so they need decoding to reach XYZ. The line below
      // does the same for the complement of the inks, dimmed by black.
      if (parameters) return SRGBToXYZ(MixInks(c, parameters->primaries));
      return SRGBToXYZ({(1 - c[0]) * (1 - c[3]), (1 - c[1]) * (1 - c[3]), (1 - c[2]) * (1 - c[3])});
    case TKind::eLab:
      return LabToXYZ({c[0], c[1], c[2]}, white);
    default:
      return {c[0], c[1], c[2]};
  }
}

// Expects XYZ already adapted to the profile's white. It undoes ToXYZ only in part, since gray
// keeps nothing but Y and CMYK is separated anew from sRGB.
TComponents FromXYZ(const TVector3& xyz, const CDefaultProfile& profile) {
  const std::optional<TParameters>& parameters = profile.GetParameters();
  const auto encode = [&parameters](double linear, size_t i) {
    // The clamp must come before the power: std::pow of a negative base with a fractional exponent
    // is NaN.
    return parameters ? std::pow(ClampToUnit(linear), 1 / parameters->gamma[i]) : EncodeSRGB(ClampToUnit(linear));
  };
  switch (profile.GetColorSpace()) {
    case TKind::eGray:
      return {encode(xyz[1], 0)};
    case TKind::eRGB: {
      // As a destination, a calibrated space has the primaries of sRGB and only its own gammas.
      const TVector3 linear = Multiply(kXYZToLinearSRGB, xyz);
      return {encode(linear[0], 0), encode(linear[1], 1), encode(linear[2], 2)};
    }
    case TKind::eCMYK:
      return SeparateRGB(XYZToSRGB(xyz));
    case TKind::eLab:
      return Widen(XYZToLab(xyz, profile.GetWhite()));
    default:
      return Widen(xyz);
  }
}

}  // namespace

// Null counts as different. Profiles that differ only in gamma, white or primaries count as equal,
// so this does not tell whether a conversion can be skipped.
bool CDefaultProfile::IsEqual(const CColorProfile* other) const { return other && other->GetColorSpace() == m_kind; }

int CDefaultProfile::GetComponentCount() const { return m_kind == TKind::eGray ? 1 : m_kind == TKind::eCMYK ? 4 : 3; }

// One byte for the kind, then the raw bytes of the parameters, if any. A plain device therefore
// never shares a fingerprint with a calibrated space.
std::string CDefaultProfile::GetFingerprint() const {
  std::string fingerprint(1, static_cast<char>(m_kind));
  // This works because CParameters holds nothing but doubles. A member with padding or a pointer
  // would make equal parameters give different bytes.
  if (m_parameters) fingerprint.append(reinterpret_cast<const char*>(&*m_parameters), sizeof *m_parameters);
  return fingerprint;
}

CDefaultTransform::CDefaultTransform(const CDefaultProfile& source, const CDefaultProfile& destination,
                                     TColorFormat sourceFormat, TColorFormat destinationFormat)
    : m_source(source),
      m_destination(destination),
      m_sourceFormat(sourceFormat),
      m_destinationFormat(destinationFormat),
      m_identity(IsIdentity(source, destination)),
      m_adaptation(GetAdaptationMatrix(source.GetWhite(), destination.GetWhite())) {}

// The constructor takes any formats, so a transform can exist that does not fit its profiles;
// Transform asks here before it touches a pixel.
bool CDefaultTransform::IsValid() const {
  return FormatFits(m_sourceFormat, m_source) && FormatFits(m_destinationFormat, m_destination);
}

bool CDefaultTransform::Transform(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count) const {
  const size_t inputSize = GetPixelSize(m_sourceFormat);
  const size_t outputSize = GetPixelSize(m_destinationFormat);
  // IsValid must be tested first: eProfile has a pixel size of 0, and the divisions would fail on
  // it. Dividing the buffer size, rather than multiplying `count`, cannot overflow.
  if (!IsValid() || input.size() / inputSize < count || output.size() / outputSize < count) return false;

  if (m_identity && m_sourceFormat == m_destinationFormat) {
    // An empty span may hold a null pointer, which memmove must not get even for 0 bytes. memmove
    // also allows the two buffers to overlap.
    if (count > 0) std::memmove(output.data(), input.data(), count * inputSize);
  } else if (m_identity || (!m_source.GetParameters() && !m_destination.GetParameters())) {
    // An identity gets here only when the formats differ, as from eRGB to eBGRA. Reordering the
    // bytes is then enough, and calibrated values pass through without rounding.
    for (size_t i = 0; i < count; ++i) ConvertDevicePixel(&input[i * inputSize], &output[i * outputSize]);
  } else {
    for (size_t i = 0; i < count; ++i) ConvertCalibratedPixel(&input[i * inputSize], &output[i * outputSize]);
  }
  return true;
}

void CDefaultTransform::ConvertDevicePixel(const uint8_t* input, uint8_t* output) const {
  // Gray is printed with black ink alone: level 100 gives K 155. Through WriteDeviceRGB, level 0
  // would come out as full ink in all four channels.
  if (m_sourceFormat == TColorFormat::eGray && m_destinationFormat == TColorFormat::eCMYK) {
    output[3] = 255 - input[0];
    std::fill_n(output, 3, 0);
    return;
  }
  WriteDeviceRGB(ReadDeviceRGB(input, m_sourceFormat), output, m_destinationFormat);
}

void CDefaultTransform::ConvertCalibratedPixel(const uint8_t* input, uint8_t* output) const {
  const TComponents components = ReadPixel(input, m_sourceFormat);
  // Inks mixed from primaries are already sRGB, so they skip XYZ. The rounded matrices to and from
  // XYZ are not exact inverses and would shift some levels.
  const bool printsToSRGB = m_source.GetColorSpace() == TKind::eCMYK && m_source.GetParameters() &&
                            m_destination.GetColorSpace() == TKind::eRGB && !m_destination.GetParameters();
  WritePixel(printsToSRGB ? Widen(MixInks(components, m_source.GetParameters()->primaries))
                          : FromXYZ(Multiply(m_adaptation, ToXYZ(components, m_source)), m_destination),
             output, m_destinationFormat);
}

CDefaultCMS::CDefaultCMS(const TNeugebauerPrimaries& primaries) : m_primaries(primaries) {}

std::unique_ptr<CColorProfile> CDefaultCMS::CreateDefaultGrayProfile() const {
  return std::make_unique<CDefaultProfile>(TKind::eGray);
}

std::unique_ptr<CColorProfile> CDefaultCMS::CreateDefaultRGBProfile() const {
  return std::make_unique<CDefaultProfile>(TKind::eRGB);
}

std::unique_ptr<CColorProfile> CDefaultCMS::CreateDefaultCMYKProfile() const {
  // Without primaries the profile has no parameters, which sends conversions to and from other
  // plain devices down the integer path.
  if (m_primaries[0][0] == 0) return std::make_unique<CDefaultProfile>(TKind::eCMYK);
  return std::make_unique<CDefaultProfile>(TKind::eCMYK, TParameters{.primaries = m_primaries});
}

std::unique_ptr<CColorProfile> CDefaultCMS::CreateXYZProfile() const {
  return std::make_unique<CDefaultProfile>(TKind::eXYZ, TParameters{.white = kConnectionWhite});
}

std::unique_ptr<CColorProfile> CDefaultCMS::CreateCalGray(const TVector3& white, double gamma) const {
  // Gray reads only the first gamma. Filling all three keeps profiles of equal gamma equal in
  // comparison and fingerprint.
  return std::make_unique<CDefaultProfile>(TKind::eGray, TParameters{.gamma = {gamma, gamma, gamma}, .white = white});
}

std::unique_ptr<CColorProfile> CDefaultCMS::CreateCalRGB(const TVector3& white, const TCalRGBMatrix& m,
                                                         const TVector3& gamma) const {
  // Transposes the matrix: CalRGB lists X, Y, Z for each component in turn, while Multiply needs a
  // row of X, one of Y and one of Z.
  const TMatrix3 rgbToXyz = {{{m[0], m[3], m[6]}, {m[1], m[4], m[7]}, {m[2], m[5], m[8]}}};
  return std::make_unique<CDefaultProfile>(TKind::eRGB,
                                           TParameters{.gamma = gamma, .white = white, .rgbToXyz = rgbToXyz});
}

std::unique_ptr<CColorProfile> CDefaultCMS::CreateCalCmyk(const TNeugebauerPrimaries& primaries) {
  // Does not look at the first value, unlike CreateDefaultCMYKProfile: the primaries given are
  // used even if they start with 0.
  return std::make_unique<CDefaultProfile>(TKind::eCMYK, TParameters{.primaries = primaries});
}

std::unique_ptr<CColorProfile> CDefaultCMS::CreateLab(const TVector3& white) const {
  return std::make_unique<CDefaultProfile>(TKind::eLab, TParameters{.white = white});
}

// The options are ignored, as the closed formulas have no place for an intent or black point
// compensation.
std::unique_ptr<CColorTransform> CDefaultCMS::OnCreateTransform(const CColorProfile& source,
                                                                const CColorProfile& destination,
                                                                TColorFormat sourceFormat,
                                                                TColorFormat destinationFormat,
                                                                const CTransformOptions&) const {
  // A profile of another colour-management system fails the cast and gives null. Formats that do
  // not fit still give a transform, whose IsValid is false.
  const auto* from = dynamic_cast<const CDefaultProfile*>(&source);
  const auto* to = dynamic_cast<const CDefaultProfile*>(&destination);
  if (!from || !to) return nullptr;
  return std::make_unique<CDefaultTransform>(*from, *to, sourceFormat, destinationFormat);
}

}  // namespace DOC
