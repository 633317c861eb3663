// SPDX-License-Identifier: Apache-2.0
#include "color/spaces/basic_color_space.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/error.h"
#include "color/spaces/sample_range.h"

namespace DOC {
namespace {

// Implements what colour spaces of all families share: names, default ranges and checked
// conversion of samples and colours. The public conversions test component counts and buffer
// sizes, then pass spans cut to size to the On... methods, which a family may override. By default
// those run a transform from the space's own profile to one of the system's default profiles, and
// a single colour travels as a row of one pixel. The profile is made on first use and the
// transforms are cached by format. Setting a profile does not clear that cache, so it has to
// happen before the first conversion.
struct CFamilyNames {
  std::string_view family;
  std::array<std::string_view, 4> components;
};

// Indexed by TColorSpaceFamily.
constexpr CFamilyNames kNames[] = {
    {"DeviceGray", {"Gray"}},
    {"DeviceRGB", {"Red", "Green", "Blue"}},
    {"DeviceCMYK", {"Cyan", "Magenta", "Yellow", "Black"}},
    {"CalGray", {"Gray"}},
    {"CalRGB", {"Red", "Green", "Blue"}},
    {"Lab", {"L*", "a*", "b*"}},
    {"ICCBased"},
    {"Indexed", {"Index"}},
    {},
    {"Pattern"},
    {"Separation"},
    {"DeviceN"},
};

// Pairs of minimum and maximum: even entries stay 0 and odd ones become 1.
constexpr auto kUnitRanges = [] {
  std::array<double, 2 * kMaxComponents> ranges{};
  for (size_t i = 1; i < ranges.size(); i += 2) ranges[i] = 1;
  return ranges;
}();

// Puts a* and b* on the nearest sample of TColorFormat::eLab.
constexpr CSampleRange kRoundedLabChroma = {-128.5, 126.5};

// Being noreturn, it lets the getters below do without a return value.
[[noreturn]] void ThrowNotCalibrated() { throw ZEB::CError(PDF_E_FATAL); }

}  // namespace

CColorSpace::~CColorSpace() = default;

// The enum skips 8, so kNames has an empty entry there that keeps Pattern at index 9.
std::string_view CColorSpace::GetName() const { return kNames[static_cast<size_t>(GetFamily())].family; }

// The cast turns a negative index into a huge one, so it fails the same test. Names that a family
// leaves out are empty too.
std::string_view CColorSpace::GetComponentName(int index) const {
  const auto& names = kNames[static_cast<size_t>(GetFamily())].components;
  return static_cast<size_t>(index) < names.size() ? names[index] : std::string_view();
}

std::span<const double> CColorSpace::GetRange() const {
  return std::span(kUnitRanges).first(2 * std::min(GetComponentCount(), kMaxComponents));
}

CColor CColorSpace::GetWhitePoint() const { ThrowNotCalibrated(); }
CColor CColorSpace::GetBlackPoint() const { ThrowNotCalibrated(); }
CColor CColorSpace::GetGamma() const { ThrowNotCalibrated(); }
TCalRGBMatrix CColorSpace::GetMatrix() const { ThrowNotCalibrated(); }

// Drops a maker set earlier; otherwise GetOwnProfile would still run it and replace this profile.
void CColorSpace::SetProfile(std::unique_ptr<CColorProfile> profile, TColorFormat pixelFormat) {
  m_findProfile = nullptr;
  m_ownedProfile = std::move(profile);
  m_profile = m_ownedProfile.get();
  m_pixelFormat = pixelFormat;
}

void CColorSpace::SetProfileMaker(std::function<std::unique_ptr<CColorProfile>()> make, TColorFormat pixelFormat) {
  // m_profile is a bare pointer, so the new profile is stored in the space to keep it alive.
  m_findProfile = [this, make = std::move(make)] {
    m_ownedProfile = make();
    return m_ownedProfile.get();
  };
  m_pixelFormat = pixelFormat;
}

void CColorSpace::SetDeviceProfile(TColorFormat pixelFormat) {
  // The system keeps this profile, so m_ownedProfile is not involved.
  m_findProfile = [this, pixelFormat] { return m_cms.GetDefaultProfile(pixelFormat); };
  m_pixelFormat = pixelFormat;
}

const CColorProfile* CColorSpace::GetOwnProfile() const {
  // The exchange empties m_findProfile before the call, so the search runs once only. If it finds
  // nothing, the null stays and later calls return it without another try.
  if (m_findProfile) m_profile = std::exchange(m_findProfile, nullptr)();
  return m_profile;
}

bool CColorSpace::IsConvertible() const {
  const int components = GetComponentCount();
  return components >= 1 && components <= kMaxComponents;
}

bool CColorSpace::HasLabRanges() const {
  const CColorSpace* alternate = GetAlternate();
  if (GetFamily() != TColorSpaceFamily::eICCBased) return GetFamily() == TColorSpaceFamily::eLab;
  // An ICCBased space takes its answer from the alternate, and only if its own samples are in Lab
  // format.
  return m_pixelFormat == TColorFormat::eLab && alternate && alternate->HasLabRanges();
}

std::optional<CColor> CColorSpace::ColorFrom8Bit(std::span<const uint8_t> pixel) const {
  const int components = GetComponentCount();
  // Zero components pass this test and give a colour that is not set, not nullopt.
  if (components > kMaxComponents || std::ssize(pixel) < components) return std::nullopt;
  const std::span<const double> ranges = GetRange();
  CColor color;
  color.SetCount(components);
  // For a range of -100 to 100, byte 0 gives -100 and byte 255 gives 100.
  for (int i = 0; i < components; ++i) color[i] = CSampleRange::At(ranges, i).ToValue(pixel[i]);
  return color;
}

bool CColorSpace::SamplesToBase(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count) const {
  const size_t inputSize = GetComponentCount(), outputSize = GetBaseComponentCount();
  // A Pattern space without an underlying one has no samples to copy.
  if (inputSize == 0) return GetFamily() == TColorSpaceFamily::ePattern;
  // Dividing the sizes avoids the overflow that multiplying a huge count could cause. Ten bytes of
  // three components hold 3 whole pixels, so a count of 4 fails. Both divisors are known not to be
  // 0 by the time they are used.
  if (!IsConvertible() || outputSize == 0 || input.size() / inputSize < count || output.size() / outputSize < count) {
    return false;
  }
  return count == 0 || OnSamplesToBase(input.first(count * inputSize), output.first(count * outputSize), count);
}

bool CColorSpace::ConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                                 TColorFormat format) const {
  // IsConvertible has to come before the division by inputSize, as it rules out 0 components.
  if (!IsConvertible() || !m_cms.GetDefaultProfile(format)) return false;
  const size_t inputSize = GetComponentCount(), outputSize = GetPixelSize(format);
  if (input.size() / inputSize < count || output.size() / outputSize < count) return false;
  return count == 0 ||
         OnConvertSamples(input.first(count * inputSize), output.first(count * outputSize), count, format);
}

std::optional<CColor> CColorSpace::ConvertColor(const CColor& color, TColorFormat format) const {
  using enum TColorFormat;
  // The default OnConvertColor reads its result back as single bytes, which would not suit the
  // 16-bit samples of eXYZ.
  if (!IsConvertible() || (format != eGray && format != eRGB && format != eCMYK)) return std::nullopt;
  return OnConvertColor(color, format);
}

bool CColorSpace::OnSamplesToBase(std::span<const uint8_t> input, std::span<uint8_t> output, size_t) const {
  // memmove allows converting in place. It copies the input's size, so a family with another
  // GetBaseComponentCount needs its own override.
  std::memmove(output.data(), input.data(), input.size());
  return true;
}

const CColorTransform* CColorSpace::FindTransform(TColorFormat format) const {
  return m_cms.GetSharedTransform(GetOwnProfile(), m_cms.GetDefaultProfile(format), m_pixelFormat, format);
}

bool CColorSpace::OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                                   TColorFormat format) const {
  // A reference into the cache, so the assignment below fills the slot. A failed search leaves it
  // null and is repeated at the next call. The format must be below eProfile, which sets the
  // array's size.
  const CColorTransform*& transform = m_transforms[static_cast<size_t>(format)];
  if (!transform) transform = FindTransform(format);
  if (!transform) return false;
  return HasLabRanges() ? TransformLab(*transform, input, output, count) : transform->Transform(input, output, count);
}

// Moves a* and b* from the space's own ranges to the fixed one that the transform expects; L* is
// copied as it is. The work is done in a member buffer because the input is read-only, and its
// memory serves the following rows too.
bool CColorSpace::TransformLab(const CColorTransform& transform, std::span<const uint8_t> input,
                               std::span<uint8_t> output, size_t count) const {
  m_labSamples.assign(input.begin(), input.end());
  for (const size_t component : {1, 2}) {
    const CSampleRange range = CSampleRange::At(GetRange(), component);
    for (size_t i = component; i < input.size(); i += 3) {
      // With a range of -100 to 100, byte 255 means 100, which lies at 228.5 on the 0..255 scale
      // that starts at -128.5.
      m_labSamples[i] = kRoundedLabChroma.ToSample(range.ToValue(input[i]));
    }
  }
  return transform.Transform(m_labSamples, output, count);
}

std::optional<CColor> CColorSpace::OnConvertColor(const CColor& color, TColorFormat format) const {
  const std::span<const double> ranges = GetRange();
  // The space's own ranges apply only to Lab samples and to spaces without a pixel format. Others
  // use the default CSampleRange, whatever GetRange says.
  const bool isUnitRange = m_pixelFormat != TColorFormat::eLab && m_pixelFormat != TColorFormat::eNone;
  // Left uninitialised beyond the space's components, which is all that ConvertSamples reads of
  // it.
  std::array<uint8_t, kMaxComponents> pixel;
  for (int i = 0; i < GetComponentCount(); ++i) {
    pixel[i] = (isUnitRange ? CSampleRange() : CSampleRange::At(ranges, i)).ToSample(color[i]);
  }

  // An ICCBased space already has the transform to eBGRA from testing its profile.
  const bool isRGB = format == TColorFormat::eRGB;
  std::array<uint8_t, 4> samples{};
  if (!ConvertSamples(pixel, samples, 1, isRGB ? TColorFormat::eBGRA : format)) return std::nullopt;
  // Blue comes first in eBGRA: pure red arrives as 0, 0, 255 and becomes 255, 0, 0. The fourth
  // byte is not copied to the result.
  if (isRGB) std::swap(samples[0], samples[2]);

  CColor result;
  result.SetCount(static_cast<int>(GetPixelSize(format)));
  for (int i = 0; i < result.GetCount(); ++i) result[i] = samples[i] / 255.0;
  return result;
}

}  // namespace DOC
