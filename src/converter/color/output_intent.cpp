// SPDX-License-Identifier: Apache-2.0
#include <cstdint>
#include <optional>
#include <string>

#include "base/unicode.h"
#include "color/cms/lcms_profile.h"
#include "converter/color/color_converter.h"
#include "converter/color/device_families.h"
#include "converter/color/profile_rules.h"
#include "converter/converter.h"
#include "fonts/installed/library.h"
#include "streams/buffer_stream.h"
#include "streams/file_stream.h"
#include "streams/memory_stream.h"

// The output intent, and the profiles and calibrated spaces that stand in for the device spaces outside it.
namespace PDF {
namespace {

using DOC::TColorSpaceFamily;

// Those of sRGB.
constexpr double kWhitePoint[] = {0.9505, 1.0, 1.089};
// The curve of sRGB is not a pure power, and 2.2 comes close to it. CalGray takes the number
// alone, CalRGB one for each component.
constexpr double kGamma = 2.2;
constexpr double kGammas[] = {kGamma, kGamma, kGamma};
// X, Y and Z of red, then of green, then of blue, in the order of the Matrix of CalRGB. Together
// they must give the white point: for X, 0.4124 + 0.3576 + 0.1805 = 0.9505.
constexpr double kPrimaries[] = {0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192, 0.1805, 0.0722, 0.9505};

// Nothing unless this is a PDF/A output intent that the target can take over. A profile that opens but that the
// analysis could not draw with, such as one whose header names a colour space that its tags do not describe, is no
// more usable than one that does not open: the output would claim the header's family for a profile replaced by one
// of its N.
std::optional<TColorSpaceFamily> GetUsableFamily(const CConverter& converter, const CObjectPtr& intent) {
  if (!intent["S"].EqualsName("GTS_PDFA1")) return std::nullopt;
  const CObjectPtr stream = intent["DestOutputProfile"];
  if (converter.HasObjectMark(stream, TObjectMark::ProfileUnreadable)) return std::nullopt;
  const DOC::ClcmsProfile profile(stream.GetDecodedStream());
  if (!profile.IsValid() || !IsProfileVersionAllowed(profile.GetVersion(), converter.GetCompliance())) {
    return std::nullopt;
  }
  // CopyOutputIntent looks the result up in the table of device families, so it must be one of
  // these or nothing.
  return GetProfileFamily(profile.GetColorSpace());
}

// Null if the library has none.
ZEB::CStreamPtr GenerateProfile(TColorSpaceFamily family) {
  CLibrary& library = CLibrary::GetInstance();
  const ZEB::CStreamPtr data = ZEB::MakeObject<ZEB::CMemoryStream>();
  // Every family other than gray and RGB ends up with the CMYK profile, so callers must pass a
  // device family.
  const bool written = family == TColorSpaceFamily::eDeviceGray  ? library.WriteDefaultGrayProfile(*data.Get())
                       : family == TColorSpaceFamily::eDeviceRGB ? library.WriteDefaultRGBProfile(*data.Get())
                                                                 : library.WriteDefaultCMYKProfile(*data.Get());
  // The stream is reset after writing so that the caller reads it from its start. A failed write,
  // an empty profile and a failed reset all count as no profile.
  return written && data->GetLength() > 0 && data->Reset() ? data : nullptr;
}

// For gray and RGB only: there is no calibrated counterpart for CMYK in use here, and any family
// but gray would come out as CalRGB. CreateColorSpaceSubstitute keeps CMYK away.
CObjectPtr MakeCalibratedSpace(TColorSpaceFamily family) {
  const CObjectPtr parameters = MakeDictionary({{"WhitePoint", MakeRealArray(kWhitePoint)}});
  if (family == TColorSpaceFamily::eDeviceGray) {
    parameters.AddEntry("Gamma", MakeReal(kGamma));
    return MakeArray({MakeName("CalGray"), parameters});
  }
  parameters.AddEntry("Gamma", MakeRealArray(kGammas));
  parameters.AddEntry("Matrix", MakeRealArray(kPrimaries));
  return MakeArray({MakeName("CalRGB"), parameters});
}

}  // namespace

void CColorConverter::SetOutputIntent() {
  if (m_outputIntentFamily) return;
  const CConverterSettings& settings = m_converter.GetSettings();
  // An intent of the input goes before the one that the settings request, which is looked at only
  // if none could be copied.
  if (CopyOutputIntent()) {
    m_converter.ReportEvent(PDF_M_PDFA_EVNT_COPYOI, {{"cs", GetDeviceFamily(*m_outputIntentFamily).eventText}});
  } else if (const auto family = settings.outputIntentRequest; family && IsDeviceFamily(*family)) {
    // The result is not needed: on failure the family stays empty, and a later request for a CMYK
    // substitute can still add an intent.
    AddOutputIntentFromFile(*family, settings.colorSpaceProfiles[*family]);
  }
}

bool CColorConverter::CopyOutputIntent() {
  for (const CObjectPtr& intent : m_converter.GetInput().GetCatalog()["OutputIntents"].Elements()) {
    // The member is set before the intent is copied, so the family is already known during the
    // traversal. If no intent is usable, the last assignment leaves it empty.
    m_outputIntentFamily = GetUsableFamily(m_converter, intent);
    if (!m_outputIntentFamily) continue;
    const CObjectPtr copy = m_converter.TraverseUnderKey(intent, RoleOutputIntent);
    // The intent's own profile, as copied, is the one that the other output intents and the family's substitutes share.
    if (const CObjectPtr profile = copy["DestOutputProfile"];
        profile.IsStream() && !FindProfileStream(*m_outputIntentFamily)) {
      m_profileStreams[*m_outputIntentFamily] = profile;
    }
    const CObjectPtr& catalog = m_converter.GetOutput().GetCatalog();
    if (!catalog["OutputIntents"].IsArray()) catalog.AddEntry("OutputIntents", MakeArray());
    catalog["OutputIntents"].Add(copy);
    catalog.SetDirty();
    return true;
  }
  return false;
}

ZEB::CStreamPtr CColorConverter::GetProfileRead(TColorSpaceFamily family, std::u16string_view path) const {
  const CConverterSettings& settings = m_converter.GetSettings();
  const std::vector<uint8_t>& read = settings.profilesRead[family];
  // The bytes belong to the caller's path alone. This is also asked for the default path, which
  // must then be opened as a file.
  if (read.empty() || path != settings.colorSpaceProfiles[family]) return nullptr;
  return ZEB::MakeObject<ZEB::CBufferStream>(read);
}

bool CColorConverter::AddOutputIntentFromFile(TColorSpaceFamily family, std::u16string_view path) {
  CDocument& output = m_converter.GetOutput();
  const ZEB::CStreamPtr read = GetProfileRead(family, path);
  if (!AdoptOutputIntent(family, read ? output.AddOutputIntent(read) : output.AddOutputIntent(path))) return false;
  m_converter.ReportEvent(PDF_M_PDFA_EVNT_SETOI, {{"cs", GetDeviceFamily(family).eventText},
                                                  {"file", ZEB::PathToDisplay(ZEB::CFile(path).GetFileName())}});
  return true;
}

// A null intent changes no state, so the caller can go on to its next source. Otherwise the
// intent's profile also becomes the family's profile stream, and GetProfileStream returns it
// instead of writing a second one.
bool CColorConverter::AdoptOutputIntent(TColorSpaceFamily family, const CObjectPtr& intent) {
  if (!intent) return false;
  m_outputIntentFamily = family;
  m_profileStreams[family] = intent["DestOutputProfile"];
  return true;
}

// Tries the default profile file first and a generated profile second. If neither gives an intent,
// the family stays empty and CreateColorSpaceSubstitute goes on to an ICCBased space.
void CColorConverter::AddCMYKOutputIntent() {
  constexpr TColorSpaceFamily kCMYK = TColorSpaceFamily::eDeviceCMYK;
  if (AddOutputIntentFromFile(kCMYK, GetDefaultProfilePath(kCMYK))) return;
  if (AdoptOutputIntent(kCMYK, m_converter.GetOutput().AddOutputIntent(GenerateProfile(kCMYK)))) {
    m_converter.ReportEvent(PDF_M_PDFA_EVNT_GENOI, {{"cs", GetDeviceFamily(kCMYK).eventText}});
  }
}

// An empty path means that there is no default: for gray, and wherever the settings turn the
// default profiles off.
std::u16string CColorConverter::GetDefaultProfilePath(TColorSpaceFamily family) const {
  if (!m_converter.GetSettings().useDefaultProfiles || family == TColorSpaceFamily::eDeviceGray) return {};
  const CLibrary& library = CLibrary::GetInstance();
  return ZEB::PathToWide(family == TColorSpaceFamily::eDeviceRGB ? library.GetDefaultRGBProfilePath()
                                                                 : library.GetDefaultCMYKProfilePath());
}

ZEB::CStreamPtr CColorConverter::OpenProfile(const CDeviceFamily& device) {
  const std::u16string paths[] = {m_converter.GetSettings().colorSpaceProfiles[device.family],
                                  GetDefaultProfilePath(device.family)};
  // The caller's profile comes first, then the default one. A path that is empty or does not open
  // is passed over without an event, and only the source actually used is reported.
  for (const std::u16string& path : paths) {
    if (path.empty()) continue;
    const ZEB::CStreamPtr read = GetProfileRead(device.family, path);
    const ZEB::CStreamPtr file =
        read ? read : ZEB::MakeObject<ZEB::CFileStream>(path, ZEB::OpenMode::Read, m_converter.GetErrorContext());
    if (!file->IsValid()) continue;
    m_converter.ReportEvent(PDF_M_PDFA_EVNT_SETCS,
                            {{"cs", device.eventText}, {"file", ZEB::PathToDisplay(ZEB::CFile(path).GetFileName())}});
    return file;
  }
  const ZEB::CStreamPtr generated = GenerateProfile(device.family);
  if (generated) m_converter.ReportEvent(PDF_M_PDFA_EVNT_GENCS, {{"cs", device.eventText}});
  return generated;
}

CObjectPtr CColorConverter::GetProfileStream(TColorSpaceFamily family) {
  if (!IsDeviceFamily(family)) return {};
  // A reference into the cache, so the assignment below fills the slot. If no profile can be had,
  // the slot stays null and the next call tries again.
  CObjectPtr& stream = m_profileStreams[family];
  if (stream) return stream;

  const CDeviceFamily& device = GetDeviceFamily(family);
  const ZEB::CStreamPtr data = OpenProfile(device);
  if (!data) return {};
  stream = m_converter.GetOutputFile().CreateIndirectObject(
      MakeDictionary({{"N", MakeInteger(device.components)}, {"Alternate", MakeName(device.name)}}));
  stream.Encode(data, "FlateDecode");
  stream.Flush();
  return stream;
}

CObjectPtr CColorConverter::FindProfileStream(TColorSpaceFamily family) const {
  return IsDeviceFamily(family) ? m_profileStreams[family] : CObjectPtr();
}

CObjectPtr CColorConverter::GetColorSpaceSubstitute(TColorSpaceFamily family) {
  if (!IsDeviceFamily(family)) return {};
  // The substitute is kept, so that the spaces of a family share one object and events are not
  // repeated. A failure leaves null, and is tried again at the next call.
  if (!m_substitutes[family]) m_substitutes[family] = CreateColorSpaceSubstitute(GetDeviceFamily(family));
  return m_substitutes[family];
}

const CDeviceFamily* CColorConverter::FindSubstitutedFamily(const CObjectPtr& space) const {
  for (const CDeviceFamily& device : kDeviceFamilies) {
    const CObjectPtr& substitute = m_substitutes[device.family];
    // A substitute that is a name is the device space itself, which the output intent covers, so
    // it replaces nothing.
    if (substitute && !substitute.IsName() && substitute == space) return &device;
  }
  return nullptr;
}

CObjectPtr CColorConverter::CreateColorSpaceSubstitute(const CDeviceFamily& device) {
  CFile& output = m_converter.GetOutputFile();
  // A profile set by the caller leads straight to an ICCBased space. Without one, gray and RGB
  // become calibrated spaces, and CMYK depends on the output intent.
  if (m_converter.GetSettings().colorSpaceProfiles[device.family].empty()) {
    if (device.family != TColorSpaceFamily::eDeviceCMYK) {
      m_converter.ReportEvent(PDF_M_PDFA_EVNT_GENCAL, {{"cs", device.name}});
      return output.CreateIndirectObject(MakeCalibratedSpace(device.family));
    }
    if (!m_outputIntentFamily) AddCMYKOutputIntent();
    // Tested after the attempt to add an intent, so a CMYK intent added just now counts too. With
    // an RGB intent, for example, nothing is added, the test fails, and CMYK gets an ICCBased
    // space below.
    if (m_outputIntentFamily == device.family) return MakeName(device.name);
  }
  const CObjectPtr profile = GetProfileStream(device.family);
  return profile ? output.CreateIndirectObject(MakeArray({MakeName("ICCBased"), profile})) : nullptr;
}

}  // namespace PDF
