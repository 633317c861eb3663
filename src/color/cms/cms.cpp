// SPDX-License-Identifier: Apache-2.0
#include "color/cms/cms.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "base/ascii.h"
#include "base/bytes.h"
#include "color/cms/colorimetry.h"
#include "color/cms/default_cms.h"
#include "color/cms/lcms.h"
#include "streams/file_stream.h"

namespace DOC {
namespace {

// Picks the colour engine and hands out its default profiles and transforms, most of them made on
// first use and kept. CCMS::Create chooses between LittleCMS and CDefaultCMS, reading the engine
// name also as the path of a file of primaries. The object checks arguments, caches results and
// owns what its getters return as plain pointers, while OnCreateTransform builds the transforms.
// Shared transforms are cached by profile and format; those between the default profiles have
// slots of their own, which depend on black point compensation.
constexpr size_t kMaxPrimariesLine = 159;

// Three numbers, separated by commas.
std::optional<TVector3> ParsePrimary(std::string_view line) {
  TVector3 rgb;
  for (size_t i = 0; i < rgb.size(); ++i) {
    line = ZEB::SkipBlanks(line);
    // The second and third numbers need a comma before them, while text after the third is
    // ignored: "12, +3.5,-1 cyan" gives 12, 3.5 and -1.
    if (i > 0 && !line.starts_with(',')) return std::nullopt;
    if (i > 0) line = ZEB::SkipBlanks(line.substr(1));
    // std::from_chars accepts a minus sign but no plus.
    if (line.starts_with('+')) line.remove_prefix(1);
    float value = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (error != std::errc()) return std::nullopt;
    line.remove_prefix(end - line.data());
    rgb[i] = value;
  }
  return rgb;
}

// Nothing if there is no such file. Rows that it does not give are the built-in ones, unless it gives none at all.
std::optional<TNeugebauerPrimaries> ReadPrimaries(std::string_view path) {
  ZEB::CFileStream file(path, ZEB::OpenMode::Read);
  if (!file.IsValid()) return std::nullopt;

  // Starting from the built-in rows lets a short file replace just the first ones.
  TNeugebauerPrimaries primaries = GetBuiltInPrimaries();
  std::vector<uint8_t> content(primaries.size() * kMaxPrimariesLine);
  // Cut to the bytes really read, so that the unused rest of the buffer is not parsed.
  content.resize(file.ReadBlock(content));
  std::string_view text = ZEB::AsText(content);
  size_t rows = 0;
  for (; rows < primaries.size(); ++rows) {
    // The cap is applied before 1 is added, so a missing newline, where find gives npos, cannot
    // wrap to 0. A line of 200 characters is taken as 159, and its other 41 are read as the next
    // row.
    const std::string_view line = text.substr(0, std::min(text.find('\n'), kMaxPrimariesLine - 1) + 1);
    const std::optional<TVector3> primary = ParsePrimary(line);
    // A blank line, a malformed one or the end of the text stops the reading; rows after it are
    // not looked at.
    if (!primary) break;
    primaries[rows] = *primary;
    text.remove_prefix(line.size());
  }
  // A file without a readable first row still gives a value, so Create settles on CDefaultCMS with
  // these empty primaries.
  return rows > 0 ? primaries : TNeugebauerPrimaries{};
}

}  // namespace

// Never returns null: a CDefaultCMS without primaries is the last resort. Names are compared in
// lower case, but a path is opened as it was spelled.
std::unique_ptr<CCMS> CCMS::Create(std::string_view engine, std::u16string_view rgbProfilePath,
                                   std::u16string_view cmykProfilePath) {
  const auto tryLittleCMS = [&]() -> std::unique_ptr<CCMS> {
    auto system = std::make_unique<Clcms>(rgbProfilePath, cmykProfilePath);
    // An engine that could not be set up counts as absent, so that the next choice gets its turn.
    return system->IsValid() ? std::move(system) : nullptr;
  };

  const std::string name = ZEB::ToLower(engine);
  const bool littleCMSFirst = name.empty() || name == "lcms" || name == "msicm";
  std::unique_ptr<CCMS> system = littleCMSFirst ? tryLittleCMS() : nullptr;
  if (system) return system;

  // A file comes before the names below, so one called "neugebauer" would win over the built-in
  // primaries. An empty name opens no file.
  if (const auto primaries = name.empty() ? std::nullopt : ReadPrimaries(engine)) {
    return std::make_unique<CDefaultCMS>(*primaries);
  }
  if (name == "neugebauer") return std::make_unique<CDefaultCMS>(GetBuiltInPrimaries());
  // Reached with an unknown name that is no readable file either. LittleCMS is not tried a second
  // time where it has already failed above.
  if (!littleCMSFirst && name != "none") system = tryLittleCMS();
  return system ? std::move(system) : std::make_unique<CDefaultCMS>();
}

CCMS::CCMS() = default;
CCMS::~CCMS() = default;

// Made at the first call and owned by this object. If creation gives null, the next call tries
// again; the three getters below work alike.
const CColorProfile* CCMS::GetDefaultGrayProfile() const {
  if (!m_grayProfile) m_grayProfile = CreateDefaultGrayProfile();
  return m_grayProfile.get();
}

const CColorProfile* CCMS::GetDefaultRGBProfile() const {
  if (!m_rgbProfile) m_rgbProfile = CreateDefaultRGBProfile();
  return m_rgbProfile.get();
}

const CColorProfile* CCMS::GetDefaultCMYKProfile() const {
  if (!m_cmykProfile) m_cmykProfile = CreateDefaultCMYKProfile();
  return m_cmykProfile.get();
}

const CColorProfile* CCMS::GetXYZProfile() const {
  if (!m_xyzProfile) m_xyzProfile = CreateXYZProfile();
  return m_xyzProfile.get();
}

const CColorProfile* CCMS::GetDefaultProfile(TColorFormat format) const {
  switch (format) {
    case TColorFormat::eGray:
      return GetDefaultGrayProfile();
    case TColorFormat::eRGB:
    // BGRA is another layout of RGB pixels, so both share one profile.
    case TColorFormat::eBGRA:
      return GetDefaultRGBProfile();
    case TColorFormat::eCMYK:
      return GetDefaultCMYKProfile();
    case TColorFormat::eXYZ:
      return GetXYZProfile();
    default:
      // CreateTransform turns this null into a null transform.
      return nullptr;
  }
}

std::unique_ptr<CColorTransform> CCMS::CreateTransform(const CColorProfile* source, const CColorProfile* destination,
                                                       TColorFormat sourceFormat, TColorFormat destinationFormat,
                                                       const CTransformOptions& options) const {
  if (!source || !destination) return nullptr;
  // eProfile stands for the profile's own format and is replaced here, before OnCreateTransform
  // sees it.
  if (sourceFormat == TColorFormat::eProfile) sourceFormat = source->GetFormat();
  if (destinationFormat == TColorFormat::eProfile) destinationFormat = destination->GetFormat();
  auto transform = OnCreateTransform(*source, *destination, sourceFormat, destinationFormat, options);
  return transform && transform->IsValid() ? std::move(transform) : nullptr;
}

const CColorTransform* CCMS::GetSharedTransform(const CColorProfile* source, const CColorProfile* destination,
                                                TColorFormat sourceFormat, TColorFormat destinationFormat) {
  if (!source || !destination) return nullptr;
  // The formats belong to the key because the same two profiles may serve different pixel layouts,
  // such as RGB and BGRA. Fingerprints let separate profile objects with equal ones share a
  // transform.
  std::string key = source->GetFingerprint() + destination->GetFingerprint();
  key += {static_cast<char>(sourceFormat), static_cast<char>(destinationFormat)};
  auto found = m_sharedTransforms.find(key);
  if (found == m_sharedTransforms.end()) {
    // Optimizing samples the input on an even grid, which for linear XYZ is far too coarse in the shadows.
    auto transform = CreateTransform(source, destination, sourceFormat, destinationFormat,
                                     {.optimize = sourceFormat != TColorFormat::eXYZ});
    // A failed transform is stored as null too, so the same request is not tried again.
    found = m_sharedTransforms.emplace(std::move(key), std::move(transform)).first;
  }
  return found->second.get();
}

// A real change destroys the three device transforms, so pointers to them must be fetched again
// afterwards. Shared transforms stay, as they are made without this setting.
void CCMS::SetBlackPointCompensation(bool compensate) {
  if (compensate == m_blackPointCompensation) return;
  m_blackPointCompensation = compensate;
  m_rgbToCmyk.reset();
  m_cmykToRgb.reset();
  m_cmykToBgra.reset();
}

const CColorTransform* CCMS::GetRGBToCMYKTransform() {
  return GetDeviceTransform(m_rgbToCmyk, TColorFormat::eRGB, TColorFormat::eCMYK);
}

const CColorTransform* CCMS::GetCMYKToRGBTransform2() {
  return GetDeviceTransform(m_cmykToRgb, TColorFormat::eCMYK, TColorFormat::eRGB);
}

// Delivers BGRA, whereas GetCMYKToRGBTransform2 delivers RGB.
const CColorTransform* CCMS::GetCMYKToRGBTransform() {
  return GetDeviceTransform(m_cmykToBgra, TColorFormat::eCMYK, TColorFormat::eBGRA);
}

// The slot is one of the members, passed by reference so that the new transform stays in it.
// Unlike in GetSharedTransform, a failure leaves it empty and the next call tries again.
const CColorTransform* CCMS::GetDeviceTransform(std::unique_ptr<CColorTransform>& slot, TColorFormat sourceFormat,
                                                TColorFormat destinationFormat) {
  if (!slot) {
    slot = CreateTransform(GetDefaultProfile(sourceFormat), GetDefaultProfile(destinationFormat), sourceFormat,
                           destinationFormat, {.blackPointCompensation = m_blackPointCompensation});
  }
  return slot.get();
}

}  // namespace DOC
