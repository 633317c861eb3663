// SPDX-License-Identifier: Apache-2.0
#include "color/cms/lcms_profile.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/byte_reader.h"
#include "base/bytes.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "color/cms/lcms.h"
#include "streams/file_stream.h"
#include "streams/hash.h"

namespace DOC {
namespace {

constexpr size_t kComparedDescriptionLength = 79;

constexpr size_t kHeaderSize = 128;
// Little CMS opens no profile data larger than its largest allocation.
constexpr uint64_t kLargestOpenedData = uint64_t{512} << 20;

// A stream that fails late may still have delivered a whole profile; `failed` tells that it did fail, or ended short
// of its length. The header states the profile's size (ICC.1, 7.2.2), which bounds the read: a decoded stream may claim
// gigabytes that its few bytes of data do not hold. What lies further is passed over, so that data too large to open
// are still refused as such.
std::vector<uint8_t> ReadFromStart(ZEB::IByteStream* stream, bool& failed) {
  std::vector<uint8_t> data;
  failed = !ZEB::IsUsable(stream) || !stream->Reset() || !stream->ReadOn(data, kHeaderSize);
  if (failed) return data;
  const size_t declared = std::max<size_t>(ZEB::CByteReader(data).ReadUInt32(), kHeaderSize);
  const size_t kept = declared + ZEB::kKeptPastDeclaredSize;
  failed = !stream->ReadOn(data, kept);
  if (!failed && data.size() == kept && data.size() <= kLargestOpenedData) {
    const uint64_t left = kLargestOpenedData - data.size();
    if (ZEB::PassOver(*stream, left, failed) > left) data.clear();
  }
  const int64_t length = stream->GetLength();
  if (!data.empty() && length >= 0 && stream->Tell() < length) failed = true;
  return data;
}

std::vector<uint8_t> ReadFromStart(ZEB::IByteStream* stream) {
  bool failed = false;
  return ReadFromStart(stream, failed);
}

constexpr uint32_t kDescriptionTag = 0x64657363;     // 'desc'
constexpr uint32_t kLocalizedTextType = 0x6D6C7563;  // 'mluc'
// ICC.1:2010, 10.15: the reserved bytes after the type's signature, and a record of a language, a country, and the
// length and offset of a text.
constexpr size_t kReservedSize = 4;
constexpr uint32_t kLocalizedRecordSize = 12;
// The description is asked for in these, which pick a record of a multi-localized one as Little CMS picks it.
constexpr char kDescriptionLanguage[] = "EN";
constexpr char kDescriptionCountry[] = "US";

// The data of a tag as the tag table (ICC.1, 7.3) places it; an empty reader when there is no such tag.
ZEB::CByteReader FindTag(std::span<const uint8_t> profile, uint32_t signature) {
  ZEB::CByteReader table(profile);
  table.Seek(kHeaderSize);
  const uint32_t count = table.ReadUInt32();
  for (uint32_t i = 0; i < count && !table.HasFailed(); ++i) {
    const uint32_t found = table.ReadUInt32();
    const uint32_t offset = table.ReadUInt32();
    const uint32_t size = table.ReadUInt32();
    if (found == signature && !table.HasFailed()) return table.Slice(offset, size);
  }
  return {};
}

// The UTF-16 text, up to its first NUL, of the record of a multi-localized text (ICC.1:2010, 10.15) that has the
// language and country of the description, else of the first record of the language, else of the first record. None
// for a text of another type or one that does not fit its tag.
std::optional<std::u16string> ReadLocalizedText(ZEB::CByteReader tag) {
  if (tag.ReadUInt32() != kLocalizedTextType) return std::nullopt;
  tag.Skip(kReservedSize);
  const uint32_t count = tag.ReadUInt32();
  if (tag.ReadUInt32() != kLocalizedRecordSize || tag.HasFailed()) return std::nullopt;
  std::optional<ZEB::CByteReader> first, ofLanguage;
  for (uint32_t i = 0; i < count; ++i) {
    const std::string_view language = tag.ReadText(2);
    const std::string_view country = tag.ReadText(2);
    const uint32_t length = tag.ReadUInt32();
    const ZEB::CByteReader text = tag.Slice(tag.ReadUInt32(), length);
    if (tag.HasFailed()) return std::nullopt;
    if (!first) first = text;
    if (language != kDescriptionLanguage) continue;
    if (country == kDescriptionCountry) {
      ofLanguage = text;
      break;
    }
    if (!ofLanguage) ofLanguage = text;
  }
  if (!first) return std::nullopt;
  ZEB::CByteReader text = ofLanguage.value_or(*first);
  if (text.HasFailed()) return std::nullopt;
  std::u16string units;
  while (text.GetRemaining() >= sizeof(char16_t)) {
    const auto unit = static_cast<char16_t>(text.ReadUInt16());
    if (unit == 0) break;
    units += unit;
  }
  return units;
}

// Data up to this size are their own fingerprint, so that comparing the small profiles of most files needs no digest,
// which a library computes that such a conversion need not load.
constexpr size_t kLargestHeldData = 8192;
constexpr char kHeldData = 'B';
constexpr char kDigestOfData = 'D';

// The data themselves after their length, or their digest: each form tells where it ends, so that a key made of several
// fingerprints is one of a single set of fingerprints.
std::string Fingerprint(std::span<const uint8_t> data) {
  if (data.size() > kLargestHeldData) {
    const ZEB::CHashSHA256::Digest digest = ZEB::CHashSHA256::Of(data);
    return kDigestOfData + std::string(ZEB::AsText(digest));
  }
  std::string fingerprint(1, kHeldData);
  for (size_t byte = 0; byte < sizeof(uint64_t); ++byte) {
    fingerprint += static_cast<char>(static_cast<uint64_t>(data.size()) >> (8 * byte));
  }
  return fingerprint.append(ZEB::AsText(data));
}

std::vector<uint8_t> SaveHandle(void* handle) {
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(handle, nullptr, &size)) return {};
  std::vector<uint8_t> data(size);
  if (!cmsSaveProfileToMem(handle, data.data(), &size)) return {};
  return data;
}

// Version 2 states a tone curve as one gamma or as a table. Little CMS tabulates any other formula at 4096 points, 8 KB
// a curve; 256 points, between which readers interpolate, stay within 1.5 units of 16 bits of the formula.
constexpr uint32_t kFirstMajorVersionWithFormulas = 4;
constexpr cmsUInt32Number kWrittenCurvePoints = 256;
constexpr int kGammaFormula = 1;
constexpr cmsTagSignature kCurveTags[] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag, cmsSigGrayTRCTag};

using TCurve = std::unique_ptr<cmsToneCurve, void (*)(cmsToneCurve*)>;

bool IsFormulaOfVersion4(const cmsToneCurve* curve) {
  const int formula = cmsGetToneCurveParametricType(curve);
  return formula != 0 && formula != kGammaFormula;
}

TCurve SampleCurve(const cmsToneCurve* curve) {
  constexpr double kLargestSample = 65535;
  std::vector<cmsUInt16Number> samples(kWrittenCurvePoints);
  for (cmsUInt32Number i = 0; i < kWrittenCurvePoints; ++i) {
    const double value = cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(i) / (kWrittenCurvePoints - 1));
    samples[i] = static_cast<cmsUInt16Number>(std::lround(std::clamp(value, 0.0, 1.0) * kLargestSample));
  }
  return TCurve(cmsBuildTabulatedToneCurve16(Clcms::GetContext(), kWrittenCurvePoints, samples.data()),
                cmsFreeToneCurve);
}

}  // namespace

std::string DescribeWholeProfile(const ZEB::CStreamPtr& iccData) {
  bool failed = false;
  std::vector<uint8_t> data = ReadFromStart(iccData.Get(), failed);
  return failed ? std::string() : ClcmsProfile(std::move(data)).GetDescription();
}

void ClcmsProfile::CCloser::operator()(void* handle) const { cmsCloseProfile(handle); }

ClcmsProfile::ClcmsProfile(ZEB::IByteStream& iccData) : ClcmsProfile(ReadFromStart(&iccData)) {}

ClcmsProfile::ClcmsProfile(const ZEB::CStreamPtr& iccData) : ClcmsProfile(ReadFromStart(iccData.Get())) {}

ClcmsProfile::ClcmsProfile(std::vector<uint8_t> iccData) : m_data(std::move(iccData)) {
  if (m_data.empty() || m_data.size() > std::numeric_limits<cmsUInt32Number>::max()) return;
  m_handle.reset(cmsOpenProfileFromMemTHR(Clcms::GetContext(), m_data.data(), m_data.size()));
}

ClcmsProfile::ClcmsProfile(THandle handle, std::span<const uint8_t> recipe)
    : m_handle(std::move(handle)), m_fingerprint(Fingerprint(recipe)) {}

bool ClcmsProfile::IsEqual(const CColorProfile* other) const {
  const auto* that = dynamic_cast<const ClcmsProfile*>(other);
  if (!that || !IsValid() || !that->IsValid() || GetDescription().empty()) return false;
  const auto description = [](const ClcmsProfile& profile) {
    return std::string_view(profile.GetDescription()).substr(0, kComparedDescriptionLength);
  };
  return cmsGetColorSpace(GetHandle()) == cmsGetColorSpace(that->GetHandle()) &&
         description(*this) == description(*that);
}

int ClcmsProfile::GetComponentCount() const {
  return IsValid() ? static_cast<int>(cmsChannelsOf(cmsGetColorSpace(GetHandle()))) : 0;
}

TProfileColorSpace ClcmsProfile::Classify(const char* complaint) const {
  if (!IsValid()) return TProfileColorSpace::eUnknown;
  switch (cmsGetColorSpace(GetHandle())) {
    case cmsSigGrayData:
      return TProfileColorSpace::eGray;
    case cmsSigRgbData:
      return TProfileColorSpace::eRGB;
    case cmsSigCmykData:
      return TProfileColorSpace::eCMYK;
    case cmsSigXYZData:
      return TProfileColorSpace::eXYZ;
    case cmsSigLabData:
      return TProfileColorSpace::eLab;
    default:
      ZEB::TraceError("CMS", "%s", complaint);
      return TProfileColorSpace::eUnknown;
  }
}

TProfileColorSpace ClcmsProfile::GetColorSpace() const { return Classify("Color space unknown."); }

TColorFormat ClcmsProfile::GetFormat() const { return GetNativeFormat(Classify("Color format unknown.")); }

std::vector<uint8_t> ClcmsProfile::Serialize() const {
  if (!IsValid()) return {};
  return m_data.empty() ? Save() : m_data;
}

std::vector<uint8_t> ClcmsProfile::Save() const {
  std::vector<uint8_t> data = SaveHandle(GetHandle());
  const auto formula = [this](cmsTagSignature tag) -> const cmsToneCurve* {
    if (!cmsIsTag(GetHandle(), tag)) return nullptr;
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(GetHandle(), tag));
    return curve && IsFormulaOfVersion4(curve) ? curve : nullptr;
  };
  if (data.empty() || GetVersion() >> 24 >= kFirstMajorVersionWithFormulas ||
      std::ranges::none_of(kCurveTags, formula)) {
    return data;
  }
  // Reopened from its own bytes, the profile takes the short tables without touching the curves that transforms use.
  const THandle copy(cmsOpenProfileFromMemTHR(Clcms::GetContext(), data.data(), data.size()));
  if (!copy) return data;
  for (const cmsTagSignature tag : kCurveTags) {
    const cmsToneCurve* const curve = formula(tag);
    if (!curve || cmsTagLinkedTo(copy.get(), tag) != 0) continue;
    const TCurve table = SampleCurve(curve);
    if (!table || !cmsWriteTag(copy.get(), tag, table.get())) return data;
  }
  std::vector<uint8_t> shorter = SaveHandle(copy.get());
  return shorter.empty() ? data : shorter;
}

bool ClcmsProfile::WriteTo(ZEB::IByteStream& stream) const {
  if (!IsValid()) return false;
  // Under a label of version 2, the tag types of version 4 would be taken for what they are not.
  constexpr uint32_t kRelabelledMajorVersion = 2;
  const bool relabel = m_data.empty() || GetVersion() >> 24 == kRelabelledMajorVersion;
  if (relabel) cmsSetProfileVersion(GetHandle(), kWrittenProfileVersion);
  const std::vector<uint8_t> data = relabel ? Save() : m_data;
  if (data.empty()) return false;
  stream.Reset();
  return stream.WriteAll(data);
}

bool ClcmsProfile::SaveToFile(std::u16string_view path) const {
  if (!IsValid() || path.empty()) return false;
  ZEB::CStagedFileStream file(path);
  return file.IsValid() && WriteTo(file) && file.Publish();
}

std::string ClcmsProfile::GetFingerprint() const {
  if (m_fingerprint.empty()) m_fingerprint = Fingerprint(m_data);
  return m_fingerprint;
}

uint32_t ClcmsProfile::GetVersion() const { return IsValid() ? cmsGetEncodedICCversion(GetHandle()) : 0; }

uint32_t ClcmsProfile::GetDeviceClass() const { return IsValid() ? uint32_t{cmsGetDeviceClass(GetHandle())} : 0; }

// Little CMS gives the narrow form, which keeps the low byte of each character. It also reads a pair of surrogates as
// one character and then goes on one unit past the text. Narrow text is read as UTF-8, or as Windows-1252 where it
// is not, so the narrow form stands only where its bytes read back as the characters of the text, as those of ASCII and
// most of Latin-1 do; a multi-localized description of other characters is read from the profile's data.
const std::string& ClcmsProfile::GetDescription() const {
  if (m_description.empty() && IsValid()) {
    const auto read = [this](char* text, cmsUInt32Number size) {
      return cmsGetProfileInfoASCII(GetHandle(), cmsInfoDescription, kDescriptionLanguage, kDescriptionCountry, text,
                                    size);
    };
    std::string narrow(read(nullptr, 0), '\0');
    if (!narrow.empty()) read(narrow.data(), narrow.size());
    narrow.resize(std::char_traits<char>::length(narrow.c_str()));
    const std::optional<std::u16string> text = ReadLocalizedText(FindTag(m_data, kDescriptionTag));
    m_description = !text || ZEB::AnsiToWide(narrow) == *text ? std::move(narrow) : ZEB::WideToAnsi(*text);
  }
  return m_description;
}

}  // namespace DOC
