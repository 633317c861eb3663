// SPDX-License-Identifier: Apache-2.0
#include "color/cms/lcms_profile.h"
#include "color/spaces/color_space.h"
#include "fonts/installed/library.h"
#include "stamps/creator.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

using DOC::TColorSpaceFamily;

// The D65 white point as X, Y, Z. PDF requires Y to be 1 in a calibrated space.
constexpr std::array kD65{0.9505, 1.0, 1.089};
constexpr double kGamma = 2.2;
// Three values per component, as the Matrix entry wants them: X, Y, Z of red, then of green, then
// of blue. Full red, green and blue have to add up to the white point: for X, 0.4124 + 0.3576 +
// 0.1805 = 0.9505.
constexpr std::array kSRGBToXYZ{0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192, 0.1805, 0.0722, 0.9505};

// Real colour spaces nest three deep at most; only one that contains itself gets here.
constexpr int kMaxNesting = 8;

CColorSpace* CreateSpace(CDocument& document, std::string_view family, const CObjectPtr& parameters) {
  return CColorSpace::Create(document,
                             document.GetFile()->CreateIndirectObject(MakeArray({MakeName(family), parameters})));
}

}  // namespace

CColorSpace* CCreator::GetOutputColorSpace(TColorSpaceFamily family) {
  // Has to precede the lookup: the array has room for the three device families alone, and at()
  // throws for an index beyond them.
  if (!DOC::IsDeviceFamily(family)) return nullptr;
  // A reference into the array, so the choice made below is remembered until Close. A null result
  // is not, and is worked out again on the next call.
  CColorSpace*& space = m_outputColorSpaces.at(static_cast<size_t>(family));
  if (!space) space = ChooseOutputColorSpace(family);
  return space;
}

// PDF/A allows a device colour only where the output intent covers it. Gray is covered by an
// intent of any model, RGB and CMYK by one of their own. With an RGB intent, gray and RGB stay
// device spaces, and CMYK gets an ICC-based space from the default profile, or null if that cannot
// be written.
CColorSpace* CCreator::ChooseOutputColorSpace(TColorSpaceFamily family) {
  CColorSpace* device = GetDeviceColorSpace(family);
  if (!GetPDFAIdentification().isPdfA) return device;

  const TOutputIntentModel intent = GetOutputIntentModel();
  if (family == TColorSpaceFamily::eDeviceGray)
    return intent != TOutputIntentModel::None ? device : CreateDefaultCalGray();
  if (family == TColorSpaceFamily::eDeviceRGB)
    return intent == TOutputIntentModel::RGB ? device : CreateDefaultCalRGB();
  if (intent == TOutputIntentModel::CMYK) return device;
  const auto profile = ZEB::MakeObject<ZEB::CMemoryStream>();
  return CLibrary::GetInstance().WriteDefaultCMYKProfile(*profile) ? CreateICCBasedColorSpace(profile) : nullptr;
}

// Returns either a replacement or the given object, changed in place, so the caller has to store
// the result. In a PDF/A document without an output intent, the base of [/Indexed /DeviceRGB 255
// table] becomes CalRGB; the table stays valid, as both spaces have three components.
CObjectPtr CCreator::ConvertColorSpace(const CObjectPtr& colorSpace, int depth) {
  if (colorSpace.IsName()) {
    const CColorSpace* named = CColorSpace::Create(*this, colorSpace);
    const CColorSpace* output = named ? GetOutputColorSpace(named->GetFamily()) : nullptr;
    // A name with no output space, such as Pattern, is kept.
    return output ? output->GetObject() : colorSpace;
  }
  const CObjectPtr family = colorSpace[0];
  // The outermost space has depth 0, so one that contains itself is left alone from depth 9 on,
  // which ends the recursion.
  if (!family.IsName() || depth > kMaxNesting) return colorSpace;

  const auto convertElement = [&](int index) {
    // An element may be absent, as in a Pattern space without an underlying space; nothing is put
    // in its place.
    if (const CObjectPtr element = colorSpace[index]) colorSpace.SetAt(index, ConvertColorSpace(element, depth + 1));
  };
  if (family.EqualsAnyName({"Indexed", "I", "Pattern"})) {
    convertElement(1);
  } else if (family.EqualsAnyName({"Separation", "DeviceN"})) {
    // Element 2 is the alternate space. The tint transform in element 3 still fits, because an
    // output space has as many components as the device space it replaces.
    convertElement(2);
    // The attributes of a DeviceN space can hold Separation spaces by colorant name, with
    // alternates of their own to convert.
    const CObjectPtr colorants = colorSpace[4]["Colorants"];
    for (const auto& [name, separation] : colorants.Entries())
      colorants.AddEntry(name, ConvertColorSpace(separation, depth + 1));
  } else if (!family.EqualsAnyName({"CalGray", "CalRGB", "CalCMYK", "Lab", "ICCBased"})) {
    // What remains is an array around a bare name, such as [/DeviceRGB]. It is converted as that
    // name, and the result takes the place of the whole array.
    return ConvertColorSpace(family, depth + 1);
  }
  return colorSpace;
}

CColorSpace* CCreator::GetColorSpaceByName(std::string_view deviceName) {
  // Gives the device space itself, even where GetOutputColorSpace would choose another for
  // conformance.
  return CColorSpace::CreateDevice(*this, deviceName);
}

CColorSpace* CCreator::CreateCalGrayColorSpace(std::span<const double, 3> whitePoint, double gamma) {
  return CreateSpace(*this, "CalGray",
                     MakeDictionary({{"WhitePoint", MakeRealArray(whitePoint)}, {"Gamma", MakeReal(gamma)}}));
}

CColorSpace* CCreator::CreateCalRGBColorSpace(std::span<const double, 9> matrix, std::span<const double, 3> whitePoint,
                                              std::span<const double, 3> gamma) {
  return CreateSpace(*this, "CalRGB",
                     MakeDictionary({{"WhitePoint", MakeRealArray(whitePoint)},
                                     {"Matrix", MakeRealArray(matrix)},
                                     {"Gamma", MakeRealArray(gamma)}}));
}

CColorSpace* CCreator::CreateDefaultCalGray() { return CreateCalGrayColorSpace(kD65, kGamma); }

CColorSpace* CCreator::CreateDefaultCalRGB() {
  return CreateCalRGBColorSpace(kSRGBToXYZ, kD65, std::array{kGamma, kGamma, kGamma});
}

CColorSpace* CCreator::CreateICCBasedColorSpace(const ZEB::CStreamPtr& profile, const CColorSpace* alternate) {
  const auto data = ZEB::ReadAll(profile);
  if (!data) return nullptr;
  // A given alternate is taken as it is and the profile is not parsed, so the caller has to see to
  // it that their component counts agree.
  if (!alternate) {
    const DOC::ClcmsProfile parsed(*data);
    if (!parsed.IsValid()) return nullptr;
    if (parsed.GetColorSpace() == DOC::TProfileColorSpace::eRGB)
      alternate = GetDeviceColorSpace(TColorSpaceFamily::eDeviceRGB);
    else if (parsed.GetColorSpace() == DOC::TProfileColorSpace::eCMYK)
      alternate = GetDeviceColorSpace(TColorSpaceFamily::eDeviceCMYK);
    else
      return nullptr;
  }
  const CObjectPtr stream = GetFile()->CreateIndirectObject();
  stream.Encode(*data, "FlateDecode");
  // N comes from the alternate, not from the profile: 3 for RGB, 4 for CMYK.
  stream.AddEntry("N", MakeInteger(alternate->GetComponentCount()));
  stream.AddEntry("Alternate", alternate->GetObject());
  return CreateSpace(*this, "ICCBased", stream);
}

}  // namespace PDF
