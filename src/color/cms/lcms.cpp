// SPDX-License-Identifier: Apache-2.0
#include "color/cms/lcms.h"

#include <lcms2.h>

#include <chrono>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>
#include <mutex>
#include <string>

#include "base/trace.h"
#include "color/cms/built_in_cmyk_profile.h"
#include "color/cms/colorimetry.h"
#include "color/cms/neugebauer_tables.h"
#include "color/cms/parameter_text.h"
#include "streams/file_stream.h"

namespace DOC {
namespace {

using THandle = ClcmsProfile::THandle;
using TCurve = std::unique_ptr<cmsToneCurve, void (*)(cmsToneCurve*)>;

// Indexed by TColorFormat and by TRenderingIntent.
constexpr cmsUInt32Number kPixelTypes[] = {TYPE_GRAY_8, TYPE_GRAY_8,  TYPE_RGB_8, TYPE_BGRA_8,
                                           TYPE_CMYK_8, TYPE_LabV2_8, TYPE_XYZ_16};
constexpr cmsUInt32Number kIntents[] = {INTENT_ABSOLUTE_COLORIMETRIC, INTENT_RELATIVE_COLORIMETRIC, INTENT_SATURATION,
                                        INTENT_PERCEPTUAL};

// The tone curve of IEC 61966-2.1.
constexpr int kSRGBCurveType = 4;
// Type 4 takes these as g, a, b, c and d: from d upwards the curve is (a * x + b)^g, below it c *
// x. At x = 0.04045 the straight part gives 0.0774 * 0.04045 = 0.00313, where the power part takes
// over.
constexpr double kSRGBCurve[] = {2.4, 0.9478672985781991, 0.05213270142180095, 0.07739938080495357, 0.04045};
constexpr double kD65Temperature = 6504;

// No value means that nothing usable is configured, and the built-in profile takes over. The
// contents are not judged here; that happens when a profile is opened from them.
std::optional<std::vector<uint8_t>> ReadProfileFile(std::u16string_view path) {
  if (path.empty()) return std::nullopt;
  ZEB::CFileStream file(path, ZEB::OpenMode::Read);
  if (!file.IsValid()) return std::nullopt;
  std::vector<uint8_t> data;
  file.ReadToEnd(data);
  // A file that opens but is empty gives an empty vector, not nullopt. It therefore counts as
  // configured, no profile opens from it, and Clcms::IsValid reports false.
  return data;
}

// Turns a profile without a handle into null, so that callers have one failure to test for. The
// argument itself must not be null.
std::unique_ptr<ClcmsProfile> IfValid(std::unique_ptr<ClcmsProfile> profile) {
  return profile->IsValid() ? std::move(profile) : nullptr;
}

std::unique_ptr<ClcmsProfile> OpenProfile(std::vector<uint8_t> data) {
  return IfValid(std::make_unique<ClcmsProfile>(std::move(data)));
}

void WriteText(void* profile, cmsTagSignature tag, const char* text) {
  // cmsWriteTag stores a copy of the texts, so this object can be freed on return.
  const std::unique_ptr<cmsMLU, void (*)(cmsMLU*)> texts(cmsMLUalloc(Clcms::GetContext(), 1), cmsMLUfree);
  if (texts && cmsMLUsetASCII(texts.get(), "en", "US", text)) cmsWriteTag(profile, tag, texts.get());
}

std::string Bracketed(std::span<const double> values) { return '[' + FormatParameters(values, ", ") + ']'; }

// Completes a profile built in memory. The description rounds its parameters, so they are given in full as well.
std::unique_ptr<ClcmsProfile> Finish(THandle profile, const std::string& description,
                                     std::initializer_list<std::span<const double>> parameters = {}) {
  // A null handle passes straight through, which lets callers nest the library's creating call in
  // the argument and leave its failure to this test.
  if (!profile) return nullptr;
  // Little CMS chooses how a text is stored by the version of the profile, so the label has to be
  // in place before the tags below are written.
  cmsSetProfileVersion(profile.get(), kWrittenProfileVersion);
  if (!description.empty()) {
    WriteText(profile.get(), cmsSigProfileDescriptionTag, description.c_str());
    WriteText(profile.get(), cmsSigCopyrightTag, "No copyright, use freely");
  }
  // The recipe serves only the fingerprint. The raw bytes of each double follow the text, so two
  // gammas that print alike after rounding still give different fingerprints.
  std::vector<uint8_t> recipe(description.begin(), description.end());
  for (const std::span<const double> values : parameters) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(values.data());
    recipe.insert(recipe.end(), bytes, bytes + values.size_bytes());
  }
  // The profile keeps a handle and no ICC data, so Serialize has to save the handle each time.
  return std::make_unique<ClcmsProfile>(std::move(profile), recipe);
}

THandle StartProfile(cmsProfileClassSignature deviceClass, cmsColorSpaceSignature colorSpace,
                     cmsColorSpaceSignature connectionSpace) {
  THandle profile(cmsCreateProfilePlaceholder(Clcms::GetContext()));
  if (!profile) return nullptr;
  cmsSetProfileVersion(profile.get(), kWrittenProfileVersion);
  cmsSetDeviceClass(profile.get(), deviceClass);
  cmsSetColorSpace(profile.get(), colorSpace);
  cmsSetPCS(profile.get(), connectionSpace);
  cmsSetHeaderRenderingIntent(profile.get(), INTENT_RELATIVE_COLORIMETRIC);
  // Both connection spaces are relative to D50, hence this media white. If the tag cannot be
  // written, the handle closes the placeholder and the caller gets null.
  return cmsWriteTag(profile.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ()) ? std::move(profile) : nullptr;
}

// Little CMS samples a curve at thousands of points when it builds one, which costs more than the rest of a profile.
// Profiles copy the curves that they are given, so the process builds each curve once and every thread uses it. Null
// when memory ran out.
cmsToneCurve* GetSRGBCurve() {
  // Initialisation of a local static is thread-safe. GetContext runs during it, so the context is
  // complete before the curve and outlives it at shutdown.
  static const TCurve curve(cmsBuildParametricToneCurve(Clcms::GetContext(), kSRGBCurveType, kSRGBCurve),
                            cmsFreeToneCurve);
  return curve.get();
}

// Documents use few gammas, so the first ones met are kept.
std::shared_ptr<cmsToneCurve> GetGammaCurve(double gamma) {
  // A document with more distinct gammas than this still works: each further curve is built on
  // request and freed with its last user. Nothing is evicted.
  constexpr size_t kKeptCurves = 64;
  // Made first, so that the context is still there when the kept curves are freed.
  [[maybe_unused]] static const cmsContext context = Clcms::GetContext();
  static std::mutex guard;
  static std::map<double, std::shared_ptr<cmsToneCurve>> kept;

  std::shared_ptr<cmsToneCurve> curve;
  const auto build = [&] { curve.reset(cmsBuildGamma(Clcms::GetContext(), gamma), cmsFreeToneCurve); };
  // A NaN would compare equal to every key.
  if (!std::isfinite(gamma)) {
    build();
    return curve;
  }
  // Held during the build as well, so two threads that ask for the same new gamma build it once.
  const std::scoped_lock lock(guard);
  if (const auto found = kept.find(gamma); found != kept.end()) return found->second;
  build();
  // A failed build is not kept, so the next request for that gamma tries again.
  if (curve && kept.size() < kKeptCurves) kept.emplace(gamma, curve);
  return curve;
}

THandle BuildGrayProfile(const cmsCIExyY& white, const cmsToneCurve* curve) {
  // A missing curve becomes a null handle, which Finish turns into a null profile; callers need
  // not test the curve.
  return THandle(curve ? cmsCreateGrayProfileTHR(Clcms::GetContext(), &white, curve) : nullptr);
}

cmsCIExyY GetChromaticity(const TVector3& white, double luminance) {
  // The three components must not sum to zero. A white of (0.9505, 1, 1.089) sums to 3.0395 and
  // gives x = 0.3127 and y = 0.3290.
  const double sum = white[0] + white[1] + white[2];
  return {white[0] / sum, white[1] / sum, luminance};
}

// Little CMS reads the perceptual tables for the perceptual and the saturation intents: a CMYK profile with only its
// colorimetric tables could make no transform at those intents. The perceptual tables share the colorimetric ones,
// which adds two entries to the tag table and nothing else.
bool LinkPerceptualTables(void* profile) {
  return cmsLinkTag(profile, cmsSigAToB0Tag, cmsSigAToB1Tag) && cmsLinkTag(profile, cmsSigBToA0Tag, cmsSigBToA1Tag);
}

// The ICC data; empty on failure.
std::vector<uint8_t> BuildCMYKProfile(const TNeugebauerPrimaries& primaries, const char* description) {
  THandle profile = StartProfile(cmsSigOutputClass, cmsSigCmykData, cmsSigLabData);
  const auto writeTable = [&](cmsTagSignature tag, const std::vector<uint8_t>& table) {
    // The table is already encoded as a tag, so its bytes go in as they are, without a type
    // handler of Little CMS.
    return cmsWriteRawTag(profile.get(), tag, table.data(), table.size());
  };
  // The order counts: the null test guards the lambda, which uses the profile unchecked, and the
  // links come after the tables that they point to. The first failure ends the chain.
  const bool complete = profile && writeTable(cmsSigAToB1Tag, BuildCMYKToLabTag(primaries)) &&
                        writeTable(cmsSigBToA1Tag, BuildLabToCMYKTag()) && LinkPerceptualTables(profile.get());
  return complete ? Finish(std::move(profile), description)->Serialize() : std::vector<uint8_t>();
}

}  // namespace

ClcmsTransform::ClcmsTransform(const ClcmsProfile& source, const ClcmsProfile& destination, TColorFormat sourceFormat,
                               TColorFormat destinationFormat, const CTransformOptions& options)
    : m_handle(nullptr, cmsDeleteTransform), m_sourceFormat(sourceFormat), m_destinationFormat(destinationFormat) {
  // The handle stays null, so IsValid is false and Transform refuses to run.
  if (!source.IsValid() || !destination.IsValid()) return;
  // Without optimisation Little CMS evaluates the whole pipeline for each pixel instead of a
  // precomputed shortcut, which is slower but closer to the profiles.
  const cmsUInt32Number flags = (options.optimize ? 0 : cmsFLAGS_NOOPTIMIZE) |
                                (options.blackPointCompensation ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0);
  // The finished transform does not need the profiles any more, so they may be closed before it.
  m_handle.reset(cmsCreateTransformTHR(
      Clcms::GetContext(), source.GetHandle(), kPixelTypes[static_cast<size_t>(sourceFormat)], destination.GetHandle(),
      kPixelTypes[static_cast<size_t>(destinationFormat)], kIntents[static_cast<size_t>(options.intent)], flags));
}

bool ClcmsTransform::Transform(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count) const {
  const size_t outputSize = GetPixelSize(m_destinationFormat);
  // The count is limited first, because cmsDoTransform takes 32 bits; with a 64-bit size_t the
  // products after it cannot overflow. Longer buffers are accepted and their excess is left alone;
  // on refusal nothing is written.
  if (!IsValid() || count > std::numeric_limits<cmsUInt32Number>::max() ||
      input.size() < count * GetPixelSize(m_sourceFormat) || output.size() < count * outputSize) {
    return false;
  }
  cmsDoTransform(m_handle.get(), input.data(), output.data(), count);
  // Little CMS skips the extra channel unless told to copy it, so every pixel is made opaque here.
  // With four bytes a pixel, i = 1 sets byte 3 and i = 2 sets byte 7.
  if (m_destinationFormat == TColorFormat::eBGRA) {
    for (size_t i = 1; i <= count; ++i) output[i * outputSize - 1] = 255;
  }
  return true;
}

// Owns the context from its first use until the library is unloaded.
class Clcms::CLibraryHandle {
 public:
  CLibraryHandle() {
    // The member initialiser has already run. Throwing leaves the static in GetContext
    // uninitialised, so the next call tries again.
    if (!m_context) throw std::bad_alloc();
    cmsSetLogErrorHandlerTHR(m_context.get(), TraceError);
  }

  cmsContext GetContext() const { return m_context.get(); }

 private:
  // The C library calls this, and no exception may pass through its frames.
  static void TraceError(cmsContext, cmsUInt32Number code, const char* message) noexcept {
    ZEB::TraceDebug("lcms", "Error %d: %s.", code, message);
  }

  std::unique_ptr<_cmsContext_struct, void (*)(cmsContext)> m_context{cmsCreateContext(nullptr, nullptr),
                                                                      cmsDeleteContext};
};

cmsContext Clcms::GetContext() {
  static const CLibraryHandle handle;
  return handle.GetContext();
}

// The files are read once, here. Later profiles are opened from the kept bytes, so a change on
// disk has no effect on this object.
Clcms::Clcms(std::u16string_view rgbProfilePath, std::u16string_view cmykProfilePath)
    : m_rgbSource(ReadProfileFile(rgbProfilePath)), m_cmykSource(ReadProfileFile(cmykProfilePath)) {}

bool Clcms::IsValid() const {
  // The built-in profiles are always there; a configured one has to hold a profile.
  return (!m_rgbSource || GetDefaultRGBProfile()) && (!m_cmykSource || GetDefaultCMYKProfile());
}

std::unique_ptr<ClcmsProfile> Clcms::CreateBuiltInGrayProfile() {
  cmsCIExyY white;
  // The temperature lies within the 4000 to 25000 K that the function accepts, so white is filled
  // in.
  cmsWhitePointFromTemp(&white, kD65Temperature);
  return Finish(BuildGrayProfile(white, GetSRGBCurve()), "sGray IEC 61966-2.1");
}

// What cmsCreate_sRGBProfile builds, with the curve of the process: the white point and primaries of IEC 61966-2.1.
std::unique_ptr<ClcmsProfile> Clcms::CreateBuiltInRGBProfile() {
  constexpr cmsCIExyY kWhite = {0.3127, 0.3290, 1.0};
  constexpr cmsCIExyYTRIPLE kPrimaries = {{0.6400, 0.3300, 1.0}, {0.3000, 0.6000, 1.0}, {0.1500, 0.0600, 1.0}};
  cmsToneCurve* const curve = GetSRGBCurve();
  // The array below would not be null even if the curve were, so the curve is tested here.
  if (!curve) return nullptr;
  // Given the same pointer three times, Little CMS stores one curve and links the other two tags
  // to it. ClcmsProfile::Save skips linked tags, so the sharing lasts.
  cmsToneCurve* const curves[] = {curve, curve, curve};
  return Finish(THandle(cmsCreateRGBProfileTHR(GetContext(), &kWhite, &kPrimaries, curves)), "sRGB IEC61966-2.1");
}

// Labelled version 2, as it is written, the profile keeps Little CMS from taking its linked tables for perceptual ones
// of version 4 and moving their black point.
std::unique_ptr<ClcmsProfile> Clcms::CreateBuiltInCMYKProfile() {
  const std::span<const uint8_t> data = GetBuiltInCMYKProfileData();
  THandle profile(cmsOpenProfileFromMemTHR(GetContext(), data.data(), data.size()));
  // The links exist only in the opened handle. That is why the profile goes through Finish and not
  // OpenProfile, which would keep and serialise the bytes without them.
  if (!profile || !LinkPerceptualTables(profile.get())) return nullptr;
  return Finish(std::move(profile), "CMYK built-in profile");
}

std::unique_ptr<CColorProfile> Clcms::CreateDefaultGrayProfile() const { return CreateBuiltInGrayProfile(); }

std::unique_ptr<CColorProfile> Clcms::CreateDefaultRGBProfile() const {
  // The bytes are copied into the new profile, so the source stays available for the next call.
  // The result is null when they hold no profile.
  return m_rgbSource ? OpenProfile(*m_rgbSource) : CreateBuiltInRGBProfile();
}

std::unique_ptr<CColorProfile> Clcms::CreateDefaultCMYKProfile() const {
  return m_cmykSource ? OpenProfile(*m_cmykSource) : CreateBuiltInCMYKProfile();
}

std::unique_ptr<CColorProfile> Clcms::CreateXYZProfile() const {
  return Finish(THandle(cmsCreateXYZProfileTHR(GetContext())), {});
}

std::unique_ptr<CColorProfile> Clcms::CreateCalGray(const TVector3& white, double gamma) const {
  // The temporary pointer to the curve lives until the whole expression ends, so even a curve that
  // is not kept stays valid while the profile is built.
  return Finish(BuildGrayProfile(GetChromaticity(white, white[1]), GetGammaCurve(gamma).get()),
                "CalGray: WhitePoint " + Bracketed(white) + ", Gamma " + FormatParameter(gamma), {white, {&gamma, 1}});
}

std::unique_ptr<CColorProfile> Clcms::CreateCalRGB(const TVector3& white, const TCalRGBMatrix& m,
                                                   const TVector3& gamma) const {
  constexpr cmsTagSignature kColorantTags[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  constexpr cmsTagSignature kCurveTags[] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};

  THandle profile = StartProfile(cmsSigDisplayClass, cmsSigRgbData, cmsSigXYZData);
  if (!profile) return nullptr;
  const cmsCIEXYZ& d50 = *cmsD50_XYZ();
  for (size_t i = 0; i < gamma.size(); ++i) {
    // Scales each component from the given white to D50, so colorants that add up to the white add
    // up to D50. With a white X of 0.9505 and m[0] = 0.4124, red gets 0.9642 / 0.9505 * 0.4124 =
    // 0.4183. No component of the white may be zero.
    const cmsCIEXYZ colorant = {d50.X / white[0] * m[3 * i], d50.Y / white[1] * m[3 * i + 1],
                                d50.Z / white[2] * m[3 * i + 2]};
    const std::shared_ptr<cmsToneCurve> curve = GetGammaCurve(gamma[i]);
    // cmsWriteTag duplicates the curve, so the shared one is never changed or owned by the
    // profile.
    if (!curve || !cmsWriteTag(profile.get(), kColorantTags[i], &colorant) ||
        !cmsWriteTag(profile.get(), kCurveTags[i], curve.get())) {
      return nullptr;
    }
  }
  return Finish(
      std::move(profile),
      "CalRGB: Matrix " + Bracketed(m) + ", WhitePoint " + Bracketed(white) + ", Gamma " + FormatParameter(gamma[0]),
      {white, m, gamma});
}

std::unique_ptr<CColorProfile> Clcms::CreateCalCmyk(const TNeugebauerPrimaries& primaries) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<uint8_t> data = BuildCMYKProfile(primaries, "CMYK neugebauer profile");
  // Leaves before anything is replaced, so after a failure the earlier CMYK source remains in
  // force.
  if (data.empty()) return nullptr;
  // The default CMYK profile stays the one that the system began with.
  GetDefaultCMYKProfile();
  // From here on CreateDefaultCMYKProfile opens these bytes, so the default above has to be
  // requested before this assignment.
  m_cmykSource = std::move(data);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  ZEB::TraceDebug("CreateCalCmyk", "Size: %d k, time used: %g sec.", m_cmykSource->size() / 1024,
                  elapsed.count() / 1000.0);
  // Opened from the same bytes as later default profiles, the result also has the same fingerprint
  // as they do.
  return OpenProfile(*m_cmykSource);
}

std::unique_ptr<CColorProfile> Clcms::CreateLab(const TVector3& white) const {
  // Only the proportions of the white reach the profile, as the luminance is fixed at 1. The
  // recipe still holds the white as given, so a white and its double differ in fingerprint.
  const cmsCIExyY chromaticity = GetChromaticity(white, 1);
  return Finish(THandle(cmsCreateLab2ProfileTHR(GetContext(), &chromaticity)), "Lab: WhitePoint " + Bracketed(white),
                {white});
}

std::unique_ptr<CColorProfile> Clcms::CreateProfile(ZEB::IByteStream& iccData) const {
  return IfValid(std::make_unique<ClcmsProfile>(iccData));
}

std::unique_ptr<CColorTransform> Clcms::OnCreateTransform(const CColorProfile& source, const CColorProfile& destination,
                                                          TColorFormat sourceFormat, TColorFormat destinationFormat,
                                                          const CTransformOptions& options) const {
  const auto* from = dynamic_cast<const ClcmsProfile*>(&source);
  const auto* to = dynamic_cast<const ClcmsProfile*>(&destination);
  // Null is returned only for profiles of another kind. A transform that Little CMS could not make
  // comes back as an object whose IsValid is false, so both have to be tested.
  if (!from || !to) return nullptr;
  return std::make_unique<ClcmsTransform>(*from, *to, sourceFormat, destinationFormat, options);
}

}  // namespace DOC
