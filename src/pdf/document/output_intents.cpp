// SPDX-License-Identifier: Apache-2.0
#include "color/cms/lcms_profile.h"
#include "pdf/document/document.h"
#include "streams/file_stream.h"

namespace PDF {
namespace {

using DOC::TProfileColorSpace;

// Keeps the PDF/A output intent of a document: finds its colour model in the catalog's
// OutputIntents, and adds new intents there. The model is read at the first request and then held
// in m_outputIntentModel, which adding an intent sets as well. Both forms of AddOutputIntent come
// down to AppendOutputIntent, which extends the array once IsSuitable accepts the profile for the
// document's PDF/A part.
constexpr std::string_view kPdfaIntent = "GTS_PDFA1";

TOutputIntentModel ModelOf(TProfileColorSpace colorSpace) {
  switch (colorSpace) {
    case TProfileColorSpace::eGray:
      return TOutputIntentModel::Gray;
    case TProfileColorSpace::eRGB:
      return TOutputIntentModel::RGB;
    case TProfileColorSpace::eCMYK:
      return TOutputIntentModel::CMYK;
    default:
      return TOutputIntentModel::None;
  }
}

// ISO 19005-1, 6.2.2; ISO 19005-2, 6.2.3.
bool IsSuitable(const CCompliance& compliance, uint32_t iccVersion, TProfileColorSpace colorSpace) {
  // The major version is the top byte: 0x04200000 gives 4, which part 2 takes and part 1 turns
  // down. A part of 0 sets no limit.
  const uint32_t majorVersion = iccVersion >> 24;
  if (compliance.part > 0 && majorVersion > (compliance.part == 1 ? 2 : 4)) return false;
  // Gray is refused here although ModelOf knows it, so a gray intent can be read from a file but
  // not added.
  return colorSpace == TProfileColorSpace::eRGB || colorSpace == TProfileColorSpace::eCMYK;
}

}  // namespace

TOutputIntentModel CDocument::GetOutputIntentModel() {
  if (!m_outputIntentModel) ReadOutputIntent();
  return *m_outputIntentModel;
}

void CDocument::ReadOutputIntent() {
  // Set before the search, so that each way out leaves a value for GetOutputIntentModel to
  // dereference, and a document without a usable intent is not searched again.
  m_outputIntentModel = TOutputIntentModel::None;
  for (const CObjectPtr& intent : m_catalog["OutputIntents"].Elements()) {
    if (!intent["S"].EqualsName(kPdfaIntent)) continue;
    const DOC::ClcmsProfile profile(intent["DestOutputProfile"].GetDecodedStream());
    if (profile.IsValid()) m_outputIntentModel = ModelOf(profile.GetColorSpace());
    // The first intent of this kind decides, even if its profile is invalid; later ones are not
    // looked at.
    return;
  }
}

bool CDocument::AppendOutputIntent(const CObjectPtr& intent, uint32_t iccVersion, TProfileColorSpace colorSpace) {
  if (!IsOpen() || !IsSuitable(GetPDFAIdentification(), iccVersion, colorSpace)) return false;
  m_outputIntentModel = ModelOf(colorSpace);
  m_catalog.SetDirty();
  // An entry that is missing or no array gives way to an empty array, so that Add has one to
  // extend.
  if (!m_catalog["OutputIntents"].IsArray()) m_catalog.AddEntry("OutputIntents", MakeArray());
  m_catalog["OutputIntents"].Add(intent);
  m_modified = true;
  return true;
}

CObjectPtr CDocument::AddOutputIntent(const ZEB::CStreamPtr& data) {
  const DOC::ClcmsProfile profile(data);
  // Checked before any object is created, so that an unsuitable profile leaves none behind in the
  // file.
  if (!profile.IsValid() || !IsSuitable(GetPDFAIdentification(), profile.GetVersion(), profile.GetColorSpace())) {
    return {};
  }
  const CObjectPtr stream = m_file->CreateIndirectObject();
  stream.Encode(profile.Serialize(), "FlateDecode");
  // N has to match the profile's components: 3 for RGB, 4 for CMYK.
  stream.AddEntry("N", MakeInteger(profile.GetComponentCount()));
  const std::string_view text = profile.GetDescription();
  const CObjectPtr description = MakeString(CTextString(text).View());
  // An empty identifier names no condition, so a profile without a description is a custom one, with an Info.
  const bool custom = text.empty();
  const CObjectPtr intent = m_file->CreateIndirectObject(MakeDictionary({
      {"Type", MakeName("OutputIntent")},
      {"S", MakeName(kPdfaIntent)},
      {"OutputCondition", description},
      {"OutputConditionIdentifier", custom ? MakeString(kCustomOutputCondition) : description},
      {"Info", custom ? MakeString(kUnknownOutputConditionInfo) : description},
      {"DestOutputProfile", stream},
  }));
  return AppendOutputIntent(intent, profile.GetVersion(), profile.GetColorSpace()) ? intent : nullptr;
}

CObjectPtr CDocument::AddOutputIntent(std::u16string_view profilePath) {
  if (profilePath.empty()) return {};
  return AddOutputIntent(ZEB::MakeObject<ZEB::CFileStream>(profilePath, ZEB::OpenMode::Read, m_file));
}

}  // namespace PDF
