// SPDX-License-Identifier: Apache-2.0
#include "color/spaces/icc_based_color_space.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "base/synchronization.h"
#include "base/trace.h"
#include "color/spaces/color_space_store.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

using DOC::TColorFormat;

constexpr char kComponent[] = "CICCBasedColorSpace";

int ReadComponentCount(const CObjectPtr& stream) { return std::max(stream["N"].GetIntegerValue(), 0); }

// Whether a profile converts into the default RGB profile in a pixel format depends on the bytes of the two and the
// format alone, and making the transform that tells reverses the curves of the RGB profile, which costs more than the
// rest of a small file. So the profiles found usable are kept for the process: each phase of a conversion and later
// conversions meet the same ones again, and make the transform only when they convert colours through it. The test
// makes its transform unoptimized: Little CMS makes a transform that it cannot optimize all the same, and optimizing
// it, which samples the joined curves, would cost as much again for a transform that converts nothing.
ZEB::CSharedMemo<bool>& GetUsableProfiles() {
  static ZEB::CSharedMemo<bool> profiles(256);
  return profiles;
}

}  // namespace

bool CICCBasedColorSpace::LacksProfile(const CObjectPtr& space) {
  const CObjectPtr array = space.Resolve();
  if (!array.IsArray() || !array[0].EqualsName("ICCBased")) return false;
  const CObjectPtr profile = array[1];
  if (!profile.IsStream()) return !profile.IsDictionary();
  // ICC.1:2010, 7.2: a profile tells its own count of components, where the stream tells none that a space can have.
  const int count = profile["N"].GetIntegerValue();
  if (count == 1 || count == 3 || count == 4) return false;
  constexpr size_t kSignatureOffset = 36;
  constexpr std::string_view kSignature = "acsp";
  std::array<uint8_t, kSignatureOffset + kSignature.size()> header{};
  const ZEB::CStreamPtr data = profile.GetDecodedStream();
  return !ZEB::IsUsable(data) || data->ReadBlock(header) < header.size() ||
         !std::ranges::equal(std::span(header).subspan(kSignatureOffset), kSignature,
                             [](uint8_t byte, char letter) { return byte == static_cast<uint8_t>(letter); });
}

CICCBasedColorSpace::CICCBasedColorSpace(CColorSpaceStore& store, const CObjectPtr& array)
    : DOC::CColorSpace(store.GetCMS()), PDF::CColorSpace(store, array), m_components(ReadComponentCount(array[1])) {
  const CObjectPtr stream = array[1];
  ReadAlternate(stream);

  const ZEB::CStreamPtr data = stream.IsStream() ? stream.GetDecodedStream() : nullptr;
  std::unique_ptr<DOC::CColorProfile> profile = data ? GetCMS().CreateProfile(*data) : nullptr;
  if (profile && !AdoptProfile(std::move(profile))) {
    ZEB::TraceDebug(kComponent, "Unable to create color transform using profile.");
    m_alternate = nullptr;
    m_components = ReadComponentCount(stream);
    if (m_components == 0) ReadAlternate(stream);
  }
  if (!m_alternate) m_alternate = store.GetDeviceColorSpaceWith(m_components);
}

void CICCBasedColorSpace::ReadAlternate(const CObjectPtr& stream) {
  m_alternate = CreatePart(stream["Alternate"]);
  if (m_alternate) m_components = m_alternate->GetComponentCount();
}

// False if nothing can be converted with it.
bool CICCBasedColorSpace::AdoptProfile(std::unique_ptr<DOC::CColorProfile> profile) {
  if (const int components = profile->GetComponentCount(); components != m_components) {
    ZEB::TraceDebug(kComponent, "N = %d is not equal to no. of color components %d in profile.", m_components,
                    components);
    m_components = components;
    m_alternate = nullptr;
  }
  const TColorFormat format = ChoosePixelFormat(*profile);
  DOC::CCMS& cms = GetCMS();
  const DOC::CColorProfile* rgb = cms.GetDefaultRGBProfile();
  const std::string key =
      rgb ? profile->GetFingerprint() + rgb->GetFingerprint() + static_cast<char>(format) : std::string();
  if (!rgb || !GetUsableProfiles().Find(key)) {
    if (!cms.CreateTransform(profile.get(), rgb, format, TColorFormat::eBGRA, {.optimize = false})) return false;
    GetUsableProfiles().Add(key, true);
  }
  SetProfile(std::move(profile), format);
  return true;
}

TColorFormat CICCBasedColorSpace::ChoosePixelFormat(const DOC::CColorProfile& profile) const {
  const TColorFormat format = GetNativeFormat(profile.GetColorSpace());
  if (format != TColorFormat::eNone && format != TColorFormat::eXYZ) return format;
  return m_alternate ? DOC::GetFormatOf(m_alternate->GetFamily()) : TColorFormat::eNone;
}

std::string_view CICCBasedColorSpace::GetComponentName(int index) const {
  return m_alternate ? m_alternate->GetComponentName(index) : std::string_view();
}

std::span<const double> CICCBasedColorSpace::GetRange() const {
  return m_alternate ? m_alternate->GetRange() : DOC::CColorSpace::GetRange();
}

const DOC::CColorProfile* CICCBasedColorSpace::GetProfile() const {
  return GetOwnProfile() || !m_alternate ? GetOwnProfile() : m_alternate->GetProfile();
}

ZEB::CStreamPtr CICCBasedColorSpace::GetProfileStream() const {
  const auto stream = ZEB::MakeObject<ZEB::CMemoryStream>();
  if (!GetOwnProfile() || !GetOwnProfile()->WriteTo(*stream) || !stream->Reset()) return nullptr;
  return stream;
}

std::optional<DOC::CColor> CICCBasedColorSpace::ColorFrom8Bit(std::span<const uint8_t> pixel) const {
  return m_alternate ? m_alternate->ColorFrom8Bit(pixel) : std::nullopt;
}

CColorSpace* CICCBasedColorSpace::GetDeclaredDeviceSpace() const {
  const int declared = ReadComponentCount(GetObject()[1]);
  return declared == m_components ? nullptr : GetStore().GetDeviceColorSpaceWith(declared);
}

CColorSpace* GetDeclaredDeviceSpace(const CColorSpace* space) {
  if (!space || space->GetFamily() != DOC::TColorSpaceFamily::eICCBased) return nullptr;
  return static_cast<const CICCBasedColorSpace*>(space)->GetDeclaredDeviceSpace();
}

CColorSpace* GetDeclaredPaintDeviceSpace(const CColorSpace* space) {
  const bool isPattern = space && space->GetFamily() == DOC::TColorSpaceFamily::ePattern;
  return GetDeclaredDeviceSpace(isPattern ? space->GetBaseColorSpace() : space);
}

bool CICCBasedColorSpace::OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                                           TColorFormat format) const {
  if (GetOwnProfile()) return DOC::CColorSpace::OnConvertSamples(input, output, count, format);
  return m_alternate && format != TColorFormat::eXYZ && m_alternate->ConvertSamples(input, output, count, format);
}

std::optional<DOC::CColor> CICCBasedColorSpace::OnConvertColor(const DOC::CColor& color, TColorFormat format) const {
  if (GetOwnProfile()) return DOC::CColorSpace::OnConvertColor(color, format);
  return m_alternate ? m_alternate->ConvertColor(color, format) : std::nullopt;
}

const DOC::CColorTransform* CICCBasedColorSpace::FindTransform(TColorFormat format) const {
  const DOC::CColorTransform* transform = DOC::CColorSpace::FindTransform(format);
  if (transform || !m_alternate || format == TColorFormat::eXYZ) return transform;
  DOC::CCMS& cms = GetCMS();
  return cms.GetSharedTransform(m_alternate->GetProfile(), cms.GetDefaultProfile(format), GetPixelFormat(), format);
}

}  // namespace PDF
