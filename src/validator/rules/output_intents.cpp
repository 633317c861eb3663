// SPDX-License-Identifier: Apache-2.0
// Output intents and ICC profiles (ISO 19005-1, 6.2.2 and 6.2.3.2; ISO 19005-2, 6.2.3 and 6.2.4.2).
#include <optional>
#include <string>

#include "base/format.h"
#include "base/synchronization.h"
#include "color/cms/lcms_profile.h"
#include "color/spaces/calibrated_color_spaces.h"
#include "color/spaces/color_space_store.h"
#include "pdf/document/document.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;
using DOC::TProfileColorSpace;

constexpr CKeyRule kOutputIntentKeys[] = {
    {"Type", Name, Is("OutputIntent")}, {"S", Name | Required},
    {"OutputCondition", String},        {"OutputConditionIdentifier", String | Required},
    {"RegistryName", String},           {"Info", String},
    {"DestOutputProfile", Stream},
};

constexpr uint32_t kLastProfileVersionOfPart1 = 0x02FFFFFF;
constexpr uint32_t kLastProfileVersionOfPart2 = 0x04FFFFFF;

// Whether a transform can be made from a profile into the default RGB profile depends on the bytes of the two alone,
// and making one reverses the curves of the RGB profile, which costs more than the rest of a small file's analysis.
// So the profiles found readable are kept for the process: the analysis of the output and later conversions meet the
// same ones again. The key is the fingerprints of the profile and of the default RGB profile. Profiles that are made
// anew for each output, with the time in their header, would fill the memo for good if it did not forget.
ZEB::CSharedMemo<CProfileFacts>& GetReadableProfiles() {
  static ZEB::CSharedMemo<CProfileFacts> profiles(256);
  return profiles;
}

// 0 for the others.
int CountDeviceComponents(TProfileColorSpace colorSpace) {
  switch (colorSpace) {
    case TProfileColorSpace::eGray:
      return 1;
    case TProfileColorSpace::eRGB:
      return 3;
    case TProfileColorSpace::eCMYK:
      return 4;
    default:
      return 0;
  }
}

std::string SignatureToText(uint32_t signature) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>(signature >> shift);
  return text;
}

CObjectPtr GetAlternateProfile(const CObjectPtr& profile) {
  const CObjectPtr alternate = profile["Alternate"];
  if (alternate.IsStream()) return alternate;
  return alternate.IsArray() && alternate[0].EqualsName("ICCBased") ? alternate[1] : nullptr;
}

bool IsOwnAlternate(const CObjectPtr& profile) {
  CObjectPtr alternate = GetAlternateProfile(profile);
  for (int depth = 0; alternate && alternate != profile && depth < ZEB::kMaxWalkDepth; ++depth) {
    alternate = GetAlternateProfile(alternate);
  }
  return alternate == profile;
}

}  // namespace

TKeyTable GetOutputIntentKeys() { return kOutputIntentKeys; }

bool CValidator::OnOutputIntents(const CObjectPtr& intents) {
  const CStaticContextDescription description(m_contexts, "output intents");
  CObjectPtr firstProfile;
  for (const CObjectPtr& intent : intents.Elements()) {
    const CObjectNumberGuard number(m_objectNumber, intent);
    CheckOutputIntentEntries(intent);

    const CObjectPtr profile = intent["DestOutputProfile"];
    std::optional<TProfileColorSpace> colorSpace = TProfileColorSpace::eUnknown;
    if (!profile.IsNull()) {
      if (!firstProfile) firstProfile = profile;
      if (m_compliance.isPdfA && profile.GetObjNumber() != firstProfile.GetObjNumber()) {
        Report(PDF_W_OIMISSMATCH, TIssue::DeviceColor);
      }
      colorSpace = CheckICCProfile(profile, TProfileUse::OutputIntent);
      if (!colorSpace) continue;
    }

    if (intent["S"].EqualsName("GTS_PDFA1")) {
      SetOutputIntent(profile, *colorSpace);
    } else if (intent["S"].EqualsName("GTS_PDFX") && m_compliance.part >= 2) {
      ReportIfPresent(intent, "DestOutputProfileRef", TIssue::ExternalContent);
    }
  }
  return true;
}

// ISO 32000-1, 14.11.5: an intent that names no standard condition has to describe its own.
void CValidator::CheckOutputIntentEntries(const CObjectPtr& intent) {
  CheckKeys(kOutputIntentKeys, intent);
  const CString condition = intent["OutputConditionIdentifier"].GetStringValue();
  if (!condition.empty() && condition != "Custom") return;
  // An Info of another type has its own finding.
  const CObjectPtr info = intent["Info"];
  if (info.IsNull() || (info.IsString() && info.GetStringValue().empty())) {
    Report(PDF_E_KEYREQ, TIssue::PdfReference, {{"key", "Info"}});
  }
  if (!intent["DestOutputProfile"].IsStream()) {
    Report(PDF_E_KEYREQ, TIssue::PdfReference, {{"key", "DestOutputProfile"}});
  }
}

void CValidator::SetOutputIntent(const CObjectPtr& profile, TProfileColorSpace colorSpace) {
  if (m_outputIntentProfile) {
    if (profile != m_outputIntentProfile) Report(PDF_E_MULTIPLEOI, TIssue::DeviceColor);
  } else if (const int components = CountDeviceComponents(colorSpace)) {
    m_outputIntentColorSpace = GetDocument().GetColorSpaceStore().GetDeviceColorSpaceWith(components);
    m_outputIntentProfile = profile;
  } else {
    Report(PDF_E_ICCINVALID, TIssue::PdfReference);
  }
}

std::optional<TProfileColorSpace> CValidator::CheckICCProfile(const CObjectPtr& stream, TProfileUse use) {
  const CObjectNumberGuard number(m_objectNumber, stream);
  if (const CObjectPtr metadata = stream["Metadata"]; !metadata.IsNull() && !OnMetadataStream(metadata)) {
    return std::nullopt;
  }

  const CProfileFacts& facts = GetProfileFacts(stream);
  TObjectMarks defects = TObjectMark::ProfileUnreadable;
  if (facts.isReadable) {
    defects = CheckProfileHeader(stream, facts, use);
  } else {
    Report(PDF_E_ICCINVALID, TIssue::PdfReference);
  }

  const bool isLab = facts.colorSpace == TProfileColorSpace::eLab;
  const int components = defects.Has(TObjectMark::ProfileUnreadable) ? 0
                         : isLab                                     ? 3
                                                                     : CountDeviceComponents(facts.colorSpace);
  if (facts.isReadable) defects |= CheckProfileAlternate(stream, components);

  if (defects.GetBits() != 0) {
    const auto count = static_cast<uint32_t>(components != 0 ? components : stream["N"].GetIntegerValue());
    // A count that the mark cannot hold is held as none: wrapped, 9 components would read as the 1 of gray.
    constexpr auto kMostHeld = static_cast<uint32_t>(TObjectMark::ProfileComponents);
    defects |= TObjectMarks::FromBits(count <= kMostHeld ? count : 0);
    MarkObject(stream.GetObjNumber(), defects);
  }
  return facts.colorSpace;
}

const CProfileFacts& CValidator::GetProfileFacts(const CObjectPtr& stream) {
  const auto [entry, isNew] = m_resourceChecks.profiles.try_emplace(stream);
  if (!isNew) return entry->second;

  const DOC::ClcmsProfile profile(stream.GetDecodedStream());
  const DOC::CCMS& cms = GetDocument().GetColorSpaceStore().GetCMS();
  const DOC::CColorProfile* rgb = cms.GetDefaultRGBProfile();
  if (!profile.IsValid() || !rgb) return entry->second;
  const std::string key = profile.GetFingerprint() + rgb->GetFingerprint();
  if (const std::optional<CProfileFacts> known = GetReadableProfiles().Find(key)) return entry->second = *known;
  if (cms.CreateTransform(&profile, rgb, profile.GetFormat(), DOC::TColorFormat::eRGB, {.optimize = false})) {
    entry->second = {true, profile.GetVersion(), profile.GetDeviceClass(), profile.GetColorSpace()};
    GetReadableProfiles().Add(key, entry->second);
  }
  return entry->second;
}

TObjectMarks CValidator::CheckProfileHeader(const CObjectPtr& stream, const CProfileFacts& facts, TProfileUse use) {
  TObjectMarks defects;
  const int part = m_compliance.part;
  if (part > 0 && facts.version > (part == 1 ? kLastProfileVersionOfPart1 : kLastProfileVersionOfPart2)) {
    Report(PDF_W_ICCVERSION, TIssue::PdfReference);
    defects.Set(TObjectMark::ProfileVersionOrClass);
  }

  const bool isAllowedLab = facts.colorSpace == TProfileColorSpace::eLab && use == TProfileUse::ColorSpace;
  const int components = isAllowedLab ? 3 : CountDeviceComponents(facts.colorSpace);
  if (components == 0) {
    Report(PDF_E_ICCINVALID, TIssue::PdfReference);
    defects.Set(TObjectMark::ProfileUnreadable);
  } else if (const int declared = stream["N"].GetIntegerValue(); declared != components) {
    Report(PDF_E_VALREQ, TIssue::PdfReference, {{"key", "N"}, {"v1", declared}, {"v2", components}});
    defects.Set(TObjectMark::ProfileComponentMismatch);
  }

  // ISO 19005-1, 6.2.2 and ISO 19005-2, 6.2.3: an output intent's profile describes an output device, a printer or
  // a monitor; an input or colour space profile gives no transform into that device's colours.
  const uint32_t deviceClass = facts.deviceClass;
  const bool isOutput = deviceClass == DOC::kDisplayDeviceClass || deviceClass == DOC::kOutputDeviceClass;
  const bool isSource = deviceClass == DOC::kInputDeviceClass || deviceClass == DOC::kColorSpaceClass;
  if (!isOutput && (!isSource || (use == TProfileUse::OutputIntent && part >= 1))) {
    Report(PDF_E_ICCDEVCLASS, TIssue::PdfReference, {{"cls", SignatureToText(deviceClass)}});
    defects.Set(TObjectMark::ProfileVersionOrClass);
  }
  return defects;
}

TObjectMarks CValidator::CheckProfileAlternate(const CObjectPtr& stream, int components) {
  const CObjectPtr value = stream["Alternate"];
  if (value.IsNull()) return {};
  if (IsOwnAlternate(stream)) {
    ReportCycle("Alternate");
    return TObjectMark::ProfileAlternateUnusable;
  }
  // Readers fall back on none that they cannot read, so that one is left out as one that cannot be made.
  CColorSpace* alternate =
      CCalibratedColorSpace::LacksParameters(value) ? nullptr : CColorSpace::Create(GetDocument(), value);
  if (!alternate) return TObjectMark::ProfileAlternateUnusable;

  CheckColorSpace(alternate, TDeviceCheck::Off);
  if (components == 0 || components == alternate->GetComponentCount()) return {};
  Report(PDF_E_VALTYPE, TIssue::PdfReference,
         {{"key", "Alternate"}, {"type", ZEB::FormatA("color space with %d components", components)}});
  return TObjectMark::ProfileAlternateUnusable;
}

}  // namespace PDF
