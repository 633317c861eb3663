// SPDX-License-Identifier: Apache-2.0
#include "converter/color/color_converter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <memory>
#include <numeric>
#include <span>
#include <vector>

#include "base/format.h"
#include "base/scoped_value.h"
#include "color/cms/lcms_profile.h"
#include "color/functions/function.h"
#include "color/spaces/calibrated_color_spaces.h"
#include "color/spaces/color_space_store.h"
#include "color/spaces/icc_based_color_space.h"
#include "color/spaces/indexed_color_space.h"
#include "color/spaces/tint_color_space.h"
#include "converter/color/color_space_name.h"
#include "converter/color/colorants.h"
#include "converter/color/device_families.h"
#include "converter/color/profile_rules.h"
#include "converter/color/unmade_spaces.h"
#include "converter/converter.h"
#include "converter/images/image_samples.h"
#include "pdf/document/resources.h"

namespace PDF {
namespace {

// The elements of Separation and DeviceN arrays (ISO 32000-1, 8.6.6.4 and 8.6.6.5).
constexpr int kColorantIndex = 1;
constexpr int kAlternateIndex = 2;
constexpr int kTintTransformIndex = 3;
constexpr int kAttributesIndex = 4;

CObjectPtr DictionaryOrNew(const CObjectPtr& value) { return value.IsDictionary() ? value : MakeDictionary(); }

// ISO 32000-1, 8.6.5.4: the ranges of L*, a* and b* in the Lab space that stands for a profile of Lab values. Those of
// a* and b* decode 8-bit samples as the 8-bit encoding of ICC Lab does.
constexpr double kConnectionSpaceRanges[] = {0, 100, -128, 127, -128, 127};
constexpr int kLabComponents = 3;

constexpr DOC::TVector3 kD50 = {0.9642, 1.0, 0.8249};
// How far two colours in the 8-bit encoding of ICC Lab may lie apart, in each component, and still look alike.
constexpr int kTolerance = 2;

// A Lab space of the profile connection space's D50 white. It takes colour operands as they stand, as readers give
// them to the profile.
CObjectPtr MakeConnectionSpaceLab() {
  const std::span<const double> abRanges = std::span(kConnectionSpaceRanges).subspan(2);
  return MakeArray(
      {MakeName("Lab"), MakeDictionary({{"WhitePoint", MakeRealArray(kD50)}, {"Range", MakeRealArray(abRanges)}})});
}

// Whether a profile of Lab values gives back, but for rounding, the values that it is given, so that the Lab space
// that takes its place draws them as readers draw them through the profile. An abstract profile may bend them by a
// curve of its own. A grid of the 8-bit encoding stands for all values.
bool KeepsItsLabValues(const DOC::CCMS& cms, const DOC::ClcmsProfile& profile) {
  const std::unique_ptr<DOC::CColorProfile> lab = cms.CreateLab(kD50);
  const std::unique_ptr<DOC::CColorTransform> transform =
      lab ? cms.CreateTransform(&profile, lab.get(), DOC::TColorFormat::eLab, DOC::TColorFormat::eLab) : nullptr;
  if (!transform) return false;
  constexpr int kStep = 51;
  std::vector<uint8_t> grid;
  for (int l = 0; l <= UINT8_MAX; l += kStep) {
    for (int a = 0; a <= UINT8_MAX; a += kStep) {
      for (int b = 0; b <= UINT8_MAX; b += kStep) grid.insert(grid.end(), {uint8_t(l), uint8_t(a), uint8_t(b)});
    }
  }
  std::vector<uint8_t> drawn(grid.size());
  if (!transform->Transform(grid, drawn, grid.size() / kLabComponents)) return false;
  return std::ranges::equal(grid, drawn, [](int given, int back) { return std::abs(given - back) <= kTolerance; });
}

// Whether the profile that takes the place of another draws the same colours, but for rounding, as that one does: both
// take each colour of a grid of the 8-bit values of their components into CIELAB, where they must agree as closely as
// a profile of Lab values with its Lab space.
bool DrawsAlike(const DOC::CCMS& cms, const DOC::ClcmsProfile& given, const DOC::ClcmsProfile& substitute) {
  const std::unique_ptr<DOC::CColorProfile> lab = cms.CreateLab(kD50);
  const int components = given.GetComponentCount();
  if (!lab || components < 1 || components != substitute.GetComponentCount()) return false;
  const DOC::TColorFormat format = given.GetFormat();
  // Readers map the black of a profile onto that of the screen, which finds the black of a profile of version 4 by
  // other rules than that of one of version 2.
  const DOC::CTransformOptions options = {.blackPointCompensation = true};
  const std::unique_ptr<DOC::CColorTransform> fromGiven =
      cms.CreateTransform(&given, lab.get(), format, DOC::TColorFormat::eLab, options);
  const std::unique_ptr<DOC::CColorTransform> fromSubstitute =
      cms.CreateTransform(&substitute, lab.get(), format, DOC::TColorFormat::eLab, options);
  if (!fromGiven || !fromSubstitute) return false;
  // A grey ramp is finer than the grid of colours, which grows with each component.
  const int step = components == 1 ? 15 : 51;
  std::vector<uint8_t> grid;
  std::vector<uint8_t> colour(components, 0);
  for (bool more = true; more;) {
    grid.insert(grid.end(), colour.begin(), colour.end());
    more = false;
    for (uint8_t& value : colour) {
      if (value + step <= UINT8_MAX) {
        value = static_cast<uint8_t>(value + step);
        more = true;
        break;
      }
      value = 0;
    }
  }
  const size_t count = grid.size() / components;
  std::vector<uint8_t> drawn(count * kLabComponents), drawnInstead(count * kLabComponents);
  if (!fromGiven->Transform(grid, drawn, count) || !fromSubstitute->Transform(grid, drawnInstead, count)) return false;
  return std::ranges::equal(drawn, drawnInstead,
                            [](int one, int other) { return std::abs(one - other) <= kTolerance; });
}

// ISO 32000-1, 8.6.5.5: the range of each component of an ICCBased space, [0 1] where the stream gives none that holds
// one for each.
std::vector<double> ReadProfileRanges(const CObjectPtr& profile) {
  const CObjectPtr range = profile["Range"];
  std::vector<double> ranges;
  for (int i = 0; range.IsArray() && range.GetSize() == 2 * kLabComponents && i < range.GetSize(); ++i) {
    if (!range[i].IsNumber()) break;
    ranges.push_back(range[i].GetRealValue());
  }
  return ranges.size() == 2 * kLabComponents ? ranges : std::vector<double>{0, 1, 0, 1, 0, 1};
}

// A colorant written as a string is named after the whole space. A space that has no key, as one whose tint transform
// is a direct function dictionary, is named by the string's own text: a colorant that stayed a string would leave the
// file without a valid colorant name.
std::optional<std::string> NameOfStringColorant(const CObjectPtr& separation) {
  if (std::optional<std::string> name = MakeColorSpaceName(separation)) return name;
  const CObjectPtr colorant = AsColorantName(separation[kColorantIndex]);
  return colorant.IsName() ? std::optional<std::string>(colorant.GetName()) : std::nullopt;
}

// The colorants of a DeviceN space as names, in a new array; none where no colorant is written as a string.
CObjectPtr NameStringColorants(const CObjectPtr& names) {
  bool hasString = false;
  for (const CObjectPtr& colorant : names.Elements()) hasString = hasString || colorant.IsString();
  if (!hasString) return {};
  const CObjectPtr named = MakeArray();
  for (const CObjectPtr& colorant : names.Elements()) named.Add(AsColorantName(colorant));
  return named;
}

// ISO 32000-1, 8.6.6.5: an NChannel space lists each process colorant that it names among the Components of its
// Process space, and names no None. Readers draw one that does not as a plain DeviceN space, with its tint transform.
bool BreaksNChannelRules(const CObjectPtr& names, const CObjectPtr& attributes) {
  const CObjectPtr components = attributes["Process"]["Components"];
  const auto isComponent = [&](const CObjectPtr& name) {
    for (const CObjectPtr& component : components.Elements()) {
      if (component.IsName() && component.GetName() == name.GetName()) return true;
    }
    return false;
  };
  for (const CObjectPtr& name : names.Elements()) {
    if (name.EqualsName("None")) return true;
    if (name.EqualsAnyName({"Cyan", "Magenta", "Yellow", "Black"}) && !isComponent(name)) return true;
  }
  return false;
}

}  // namespace

void CColorConverter::Reset() {
  m_outputIntentFamily.reset();
  m_profileStreams = {};
  m_substitutes = {};
  m_separations.clear();
  m_tilingPatterns.clear();
  m_judgedProfiles.Clear();
  m_reportedAlternates.Clear();
}

CObjectPtr CColorConverter::ConvertName(const CObjectPtr& name) {
  const CDeviceFamily* device = FindDeviceFamily(name.GetName());
  if (!device) {
    if (!name.EqualsName("Pattern")) ZEB::ReportError(m_converter.GetErrorContext(), PDF_E_INVCS);
    return name;
  }
  // ISO 32000-1, 8.9.7: the short names belong to inline images, which take the full ones as well, so a name that stays
  // is written in full.
  const CObjectPtr fullName = name.EqualsName(device->name) ? name : MakeName(device->name);
  // Validators and MuPDF take a shading pattern, which has no resources of its own, as drawn under no Default space
  // (ISO 19005-2, 6.2.4.3), and so its device spaces are replaced as where there is none.
  if (!m_converter.GetCopyState().inShadingPattern && CopyDefaultColorSpace(*device)) return fullName;

  // ISO 19005-2, 6.2.4.3: every output intent covers gray.
  if (m_outputIntentFamily == device->family ||
      (m_outputIntentFamily && device->family == DOC::TColorSpaceFamily::eDeviceGray)) {
    return fullName;
  }
  const CObjectPtr substitute = GetColorSpaceSubstitute(device->family);
  return substitute ? substitute : fullName;
}

// ISO 32000-1, 8.6.5.6: a Default space takes the colour operands of a device space as they stand, and so has as many
// components. A number, a space of another count, or a Pattern space with or without an underlying space, which takes
// a pattern, is passed over by readers, and copied it would leave the output malformed.
bool IsUnreadableDefaultSpace(const CConverter& converter, const CObjectPtr& space, const CDeviceFamily& device) {
  const CObjectPtr value = space.Resolve();
  if (value.IsName()) {
    const CDeviceFamily* named = FindDeviceFamily(value.GetName());
    return !named || named->components != device.components;
  }
  if (!value.IsNull() && !value.IsArray()) return true;
  if (value.IsArray() && value[0].EqualsName("Pattern")) return true;
  if (CCalibratedColorSpace::LacksParameters(space) || CTintColorSpace::CannotBeMade(space) ||
      CICCBasedColorSpace::LacksProfile(space) || CIndexedColorSpace::LacksLookup(space) ||
      IsPaletteOverNoSpace(space)) {
    return true;
  }
  const CColorSpace* made = value.IsArray() ? CColorSpace::Create(converter.GetInput(), value) : nullptr;
  return made && (made->GetComponentCount() != device.components || FindPartReadersCannotMake(converter, made));
}

CObjectPtr FindKeptDefaultSpace(const CConverter& converter, const CObjectPtr& resources, const CDeviceFamily& device) {
  const CObjectPtr space = resources["ColorSpace"][device.defaultName];
  if (space.IsNull() || space.IsName() || IsUnreadableDefaultSpace(converter, space, device)) return {};
  return space;
}

// True if the resources in force remap the device space (ISO 32000-1, 8.6.5.6).
bool CColorConverter::CopyDefaultColorSpace(const CDeviceFamily& device) {
  const CCopyState& state = m_converter.GetCopyState();
  const CObjectPtr space = FindKeptDefaultSpace(m_converter, state.sourceResources, device);
  if (!space || m_openDefaults[device.family]) return false;

  if (!state.targetResources["ColorSpace"][device.defaultName]) {
    const ZEB::CScopedValue open(m_openDefaults[device.family], true);
    const CObjectPtr copy = m_converter.TraverseUnderKey(space, RoleColorSpace);
    if (!copy) return false;
    CResources(state.targetResources).SetResource("ColorSpace", device.defaultName, copy);
  }
  return true;
}

CObjectPtr CColorConverter::ConvertArray(const CObjectPtr& array) {
  const CColorSpaceContextDescription where(m_converter.GetContextStack(), m_converter.GetInput(), array);
  const CObjectPtr family = array[0];
  if (CCalibratedColorSpace::LacksParameters(array)) return ConvertWithoutParameters(family);
  if (!family.IsName() || family.EqualsAnyName({"CalGray", "CalRGB", "CalCMYK", "Lab"})) {
    return ConvertElements(array, {});
  }
  if (family.EqualsAnyName({"Indexed", "I"})) return ConvertIndexed(array);
  if (family.EqualsName("Separation")) return ConvertSeparation(array);
  if (family.EqualsName("DeviceN")) return ConvertDeviceN(array);
  if (family.EqualsName("Pattern")) return ConvertPattern(array);
  if (family.EqualsName("ICCBased")) return ConvertICCBased(array);
  if (!FindDeviceFamily(family.GetName())) ZEB::ReportError(m_converter.GetErrorContext(), PDF_E_INVCS);
  return ConvertElement(family, RoleColorSpace);
}

// ISO 32000-1, 8.6.5.2 to 8.6.5.4: a CIE-based space carries a dictionary of its parameters. Readers draw a CalGray
// or CalRGB space without one in the device space of its components, which is written in its place; a Lab space,
// which has no device space, is given the white point that it is read with.
CObjectPtr CColorConverter::ConvertWithoutParameters(const CObjectPtr& family) {
  if (family.EqualsName("Lab")) {
    return MakeArray(
        {MakeName("Lab"), MakeDictionary({{"WhitePoint", MakeRealArray(CCalibratedColorSpace::kDefaultWhitePoint)}})});
  }
  return ConvertElement(MakeName(family.EqualsName("CalGray") ? "DeviceGray" : "DeviceRGB"), RoleColorSpace);
}

// The colours of a profile of Lab values that bends them change with the Lab space that takes its place, which the
// log tells with the reason for which PDF/A does not admit the profile.
void CColorConverter::ReportLostLabTransform(const CObjectPtr& profile) {
  if (!m_judgedProfiles.Visit(profile.GetObjNumber())) return;
  const DOC::ClcmsProfile data(profile.GetDecodedStream());
  if (KeepsItsLabValues(m_converter.GetInput().GetColorSpaceStore().GetCMS(), data)) return;
  ReportRefusedProfileLook(data);
}

// The generic profile that stands for one that PDF/A does not admit draws the colours of a space otherwise where the
// two describe other spaces, as a wide gamut or another gamma: the log tells it with the reason for which the profile
// was refused. The profile of an output intent draws nothing that readers show, and is not judged.
void CColorConverter::ReportSubstitutedProfileLook(const CObjectPtr& profile, const CObjectPtr& substitute) {
  if (!profile.IsStream() || !substitute.IsStream() ||
      !m_converter.HasObjectMark(profile, TObjectMark::ProfileVersionOrClass) ||
      m_converter.HasObjectMark(profile, TObjectMark::ProfileUnreadable) ||
      !m_judgedProfiles.Visit(profile.GetObjNumber())) {
    return;
  }
  const DOC::ClcmsProfile given(profile.GetDecodedStream());
  const DOC::ClcmsProfile instead(substitute.GetDecodedStream());
  if (!given.IsValid()) return;
  if (DrawsAlike(m_converter.GetInput().GetColorSpaceStore().GetCMS(), given, instead)) return;
  ReportRefusedProfileLook(given);
}

void CColorConverter::ReportRefusedProfileLook(const DOC::ClcmsProfile& data) {
  if (!IsProfileVersionAllowed(data.GetVersion(), m_converter.GetCompliance())) {
    m_converter.ReportError({TEventKind::VisualDiff}, PDF_W_ICCVERSION);
    return;
  }
  const uint32_t signature = data.GetDeviceClass();
  std::string deviceClass;
  for (int shift = 24; shift >= 0; shift -= CHAR_BIT) deviceClass.push_back(static_cast<char>(signature >> shift));
  m_converter.ReportError({TEventKind::VisualDiff}, PDF_E_ICCDEVCLASS, {{"cls", deviceClass}});
}

// ISO 32000-1, 8.6.5.5: the alternate space of an ICCBased space has the components of its profile. A reader draws no
// colour in a space whose alternate has others, or draws it in that alternate, where the output, which leaves that
// alternate out, draws the colours of the profile: the damage is reported, once for each profile. An alternate that
// readers cannot make at all they pass over, and the look stays.
void CColorConverter::ReportAlternateOfOtherComponents(const CObjectPtr& array, const CObjectPtr& profile) {
  if (!profile.IsStream() || !m_converter.HasObjectMark(profile, TObjectMark::ProfileAlternateUnusable) ||
      m_converter.HasObjectMark(profile, TObjectMark::ProfileUnreadable)) {
    return;
  }
  const CObjectPtr value = profile["Alternate"];
  const int own = array.GetObjNumber();
  if (!value || (own != 0 && value.GetObjNumber() == own) || CCalibratedColorSpace::LacksParameters(value)) return;
  const CColorSpace* alternate = CColorSpace::Create(m_converter.GetInput(), value);
  const TObjectMarks marks = m_converter.GetAnalysis().marks.Get(profile.GetObjNumber());
  const int components = static_cast<int>((marks & TObjectMark::ProfileComponents).GetBits());
  if (!alternate || components == 0 || alternate->GetComponentCount() == components) return;
  // Where N is not that of the profile, colours of as many numbers as N says are drawn in the device space of N, as
  // readers draw them in an alternate of that count, and those of the profile's count are reported as an overruled N.
  const CDeviceFamily* declared = FindDeclaredDevice(m_converter, array);
  if (declared && alternate->GetComponentCount() == declared->components) return;
  if (!m_reportedAlternates.Visit(profile.GetObjNumber())) return;
  m_converter.ReportError({TEventKind::Corrupt}, PDF_E_VALTYPE,
                          {{"key", "Alternate"}, {"type", ZEB::FormatA("color space with %d components", components)}});
}

// ISO 32000-1, 8.6.5.5: the profile of an ICCBased space is a stream. Readers that draw a space whose profile is a
// bare dictionary draw it in the device space of its N, which is written in its place and the damage reported.
CObjectPtr CColorConverter::ConvertICCBased(const CObjectPtr& array) {
  const CObjectPtr profile = array[1];
  const CDeviceFamily* device =
      profile.IsDictionary() && !profile.IsStream() ? FindDeviceFamilyWith(profile["N"].GetIntegerValue()) : nullptr;
  if (device) {
    ZEB::ReportError(m_converter.GetErrorContext(), PDF_E_INVCS);
    return ConvertElement(MakeName(device->name), RoleColorSpace);
  }
  if (BecomesLabSpace(m_converter, array)) {
    ReportLostLabTransform(profile);
    // The Lab space does not carry the metadata of the profile that it replaces.
    m_converter.DropMetadata(profile["Metadata"]);
    return MakeConnectionSpaceLab();
  }
  const CObjectPtr written = ConvertElement(profile, RoleICCProfile);
  ReportSubstitutedProfileLook(profile, written);
  ReportAlternateOfOtherComponents(array, profile);
  const CObjectPtr result = MakeArray({MakeName("ICCBased"), written});
  result.SetSize(array.GetSize());
  return result;
}

// ISO 32000-1, 8.7.3.3: the space beneath a pattern's is no Pattern space. One that is, as where the space names
// itself, is left out, so that the output holds no loop of spaces for a reader to follow.
CObjectPtr CColorConverter::ConvertPattern(const CObjectPtr& array) {
  const CObjectPtr base = array[1].Resolve();
  if (!(base.IsArray() ? base[0] : base).EqualsName("Pattern")) {
    // The colour of an uncoloured pattern is reported as it is set where N of the profile stream names a device space.
    if (!FindDeclaredDevice(m_converter, base)) ReportOverruledComponentCount(m_converter, base);
    return ConvertElements(array, {RoleNone, RoleColorSpace});
  }
  ZEB::ReportError(m_converter.GetErrorContext(), PDF_E_INVCS);
  return MakeName("Pattern");
}

CObjectPtr CColorConverter::ConvertElement(const CObjectPtr& element, TRole role) {
  // A palette is no text, whatever its first bytes are.
  if (element.IsString()) return MakeString(element.GetStringValue());
  return m_converter.TraverseUnderKey(element, role);
}

// The elements beyond the list of roles have none.
CObjectPtr CColorConverter::ConvertElements(const CObjectPtr& array, std::initializer_list<TRole> roles) {
  const CObjectPtr result = MakeArray();
  const TRole* role = roles.begin();
  for (const CObjectPtr& element : array.Elements()) {
    const TRole elementRole = role != roles.end() ? *role++ : RoleNone;
    result.Add(elementRole == RoleFunction ? ConvertTintTransform(array, result)
                                           : ConvertElement(element, elementRole));
  }
  return result;
}

// ISO 32000-1, 8.6.4.1: readers take a component of a device space beyond 0 to 1 as the nearest of them, and so clip
// the outputs of a tint transform into a device alternate space, or into a profile that they cannot read. Where the
// copy replaces that space, the copy of the function clips them itself: poppler paints a CalRGB colour with a negative
// component black. `converted` holds the converted elements up to the alternate space.
CObjectPtr CColorConverter::ConvertTintTransform(const CObjectPtr& space, const CObjectPtr& converted) {
  const CObjectPtr alternate = space[kAlternateIndex].Resolve();
  const bool replaced =
      (alternate.IsName() && FindDeviceFamily(alternate.GetName()) && !converted[kAlternateIndex].IsName()) ||
      FindUnreadProfileDevice(m_converter, alternate);
  const ZEB::CScopedValue fit(m_converter.GetCopyState().deviceRangeFit,
                              replaced ? TDeviceRangeFit::Every : TDeviceRangeFit::None);
  return ConvertElement(space[kTintTransformIndex], RoleFunction);
}

// ICC.1:2010, 7.2.6: a profile whose data are CIELAB values, which readers draw through but which the copy replaces
// for its version or device class, such as an abstract profile, whose generic profile of three components would take
// those values for red, green and blue. Readers draw one that they cannot read, such as a named colour profile, in the
// alternate space of its N, as they draw the generic profile.
bool BecomesLabSpace(const CConverter& converter, const CObjectPtr& space) {
  const CObjectPtr array = space.Resolve();
  if (!array.IsArray() || !array[0].EqualsName("ICCBased")) return false;
  const CObjectPtr profile = array[1];
  const TObjectMarks marks = converter.GetAnalysis().marks.Get(profile.GetObjNumber());
  if (!profile.IsStream() || !marks.Has(TObjectMark::ProfileVersionOrClass) ||
      marks.Has(TObjectMark::ProfileUnreadable)) {
    return false;
  }
  const ZEB::CStreamPtr data = profile.GetDecodedStream();
  return data && DOC::ClcmsProfile(data).GetColorSpace() == DOC::TProfileColorSpace::eLab;
}

CObjectPtr MapDecodeToLabSpace(const CObjectPtr& space, const CObjectPtr& decode) {
  const CObjectPtr values = decode.Resolve();
  if (!values.IsArray() || values.GetSize() != 2 * kLabComponents) return decode;
  const std::vector<double> from = ReadProfileRanges(space.Resolve()[1]);
  std::vector<double> mapped;
  for (int i = 0; i < values.GetSize(); ++i) {
    const int low = i - i % 2;
    const double width = from[low + 1] - from[low];
    if (!values[i].IsNumber() || width == 0) return decode;
    const double scale = (kConnectionSpaceRanges[low + 1] - kConnectionSpaceRanges[low]) / width;
    mapped.push_back(kConnectionSpaceRanges[low] + (values[i].GetRealValue() - from[low]) * scale);
  }
  return MakeRealArray(mapped);
}

const CDeviceFamily* FindDeclaredDevice(const CConverter& converter, const CObjectPtr& space) {
  const CObjectPtr array = space.Resolve();
  if (!array.IsArray() || !array[0].EqualsName("ICCBased")) return nullptr;
  const CObjectPtr profile = array[1];
  if (!converter.HasObjectMark(profile, TObjectMark::ProfileComponentMismatch)) return nullptr;
  return FindDeviceFamilyWith(profile["N"].GetIntegerValue());
}

const CDeviceFamily* FindUnreadProfileDevice(const CConverter& converter, const CObjectPtr& space) {
  const CObjectPtr array = space.Resolve();
  if (!array.IsArray() || !array[0].EqualsName("ICCBased")) return nullptr;
  const CObjectPtr profile = array[1];
  if (!converter.HasObjectMark(profile, TObjectMark::ProfileUnreadable)) return nullptr;
  const CObjectPtr alternate = profile["Alternate"];
  if (!alternate) return FindDeviceFamilyWith(profile["N"].GetIntegerValue());
  return alternate.IsName() ? FindDeviceFamily(alternate.GetName()) : nullptr;
}

void ReportOverruledComponentCount(CConverter& converter, int declared, int profile) {
  converter.ReportError({TEventKind::Corrupt}, PDF_E_VALREQ, {{"key", "N"}, {"v1", declared}, {"v2", profile}});
}

void ReportOverruledComponentCount(CConverter& converter, const CObjectPtr& space) {
  const CObjectPtr array = space.Resolve();
  if (!array.IsArray() || !array[0].EqualsName("ICCBased")) return;
  const CObjectPtr profile = array[1];
  if (!converter.HasObjectMark(profile, TObjectMark::ProfileComponentMismatch)) return;
  const int declared = profile["N"].GetIntegerValue();
  const TObjectMarks marks = converter.GetAnalysis().marks.Get(profile.GetObjNumber());
  const auto components = static_cast<int>((marks & TObjectMark::ProfileComponents).GetBits());
  if (FindDeviceFamilyWith(declared) || FindDeviceFamilyWith(components)) {
    ReportOverruledComponentCount(converter, declared, components);
  }
}

int CountFunctionOutputs(const CObjectPtr& function) {
  const std::unique_ptr<CFunction> built = CFunction::Create(function);
  return built ? built->GetOutputCount() : 0;
}

// A palette that has exactly the colours of the N of its base's profile stream stays in the device space of N.
const CDeviceFamily* CColorConverter::FindDeclaredBase(const CObjectPtr& array) const {
  const CDeviceFamily* device = FindDeclaredDevice(m_converter, array[1]);
  if (!device) return nullptr;
  const CObjectPtr palette = array[3];
  std::optional<int64_t> size;
  if (palette.IsString()) {
    size = static_cast<int64_t>(palette.GetStringValue().size());
  } else if (const ZEB::CStreamPtr data = palette.IsStream() ? palette.GetDecodedStream() : nullptr) {
    size = CountBytes(data);
  }
  const int64_t colors = int64_t{array[2].GetIntegerValue()} + 1;
  return size == colors * device->components ? device : nullptr;
}

// A tint transform that gives the components of the N of its alternate's profile stream keeps them in the device space
// of N. The array itself where it does not, or where N names no device space, which is reported where the space paints:
// a colorant converted for the Colorants of a DeviceN space does not.
CObjectPtr CColorConverter::WithDeclaredAlternate(const CObjectPtr& array) const {
  const CDeviceFamily* device = FindDeclaredDevice(m_converter, array[kAlternateIndex]);
  if (!device || CountFunctionOutputs(array[kTintTransformIndex]) != device->components) {
    if (m_openColorants.GetCount() == 0) ReportOverruledComponentCount(m_converter, array[kAlternateIndex]);
    return array;
  }
  const CObjectPtr result = MakeArray();
  for (const CObjectPtr& element : array.Elements()) result.Add(element);
  result.SetAt(kAlternateIndex, MakeName(device->name));
  return result;
}

// ISO 32000-1, 8.6.6.3: the base of an Indexed space is no Indexed space. Readers look an index up in each palette in
// turn, and the one palette that is written in their place holds the colour that they find. Empty where there is no
// palette beneath to join.
CObjectPtr CColorConverter::JoinIndexedBases(const CObjectPtr& array) const {
  const CObjectPtr base = array[1].Resolve();
  if (!base.IsArray() || !base[0].EqualsAnyName({"Indexed", "I"})) return {};
  const auto* outer = dynamic_cast<const CIndexedColorSpace*>(CColorSpace::Create(m_converter.GetInput(), array));
  if (!outer) return {};

  std::vector<int> indices(outer->GetHiVal() + 1);
  std::iota(indices.begin(), indices.end(), 0);
  // The store made the spaces within its depth limit, and left a space that leads back to itself without a base.
  const CIndexedColorSpace* palette = outer;
  while (const auto* inner = dynamic_cast<const CIndexedColorSpace*>(palette->GetBaseColorSpace())) {
    for (int& index : indices) index = palette->GetEntry(index)[0];
    palette = inner;
  }
  if (palette == outer || palette->GetBaseComponentCount() == 0) return {};
  std::vector<uint8_t> lookup;
  for (const int index : indices) std::ranges::copy(palette->GetEntry(index), std::back_inserter(lookup));
  return MakeArray({MakeName("Indexed"), palette->GetObject()[1], MakeInteger(outer->GetHiVal()), MakeString(lookup)});
}

// ISO 32000-1, 8.6.6.3: a byte of the lookup stands for a value across the range of its component in the base. The
// Lab space that takes the place of a profile of Lab values has ranges of its own, into which the lookup is written
// anew, so that each entry keeps the colour that readers find through the profile. Empty where the base stays.
CObjectPtr CColorConverter::MapLookupToLabSpace(const CObjectPtr& array) const {
  if (!BecomesLabSpace(m_converter, array[1])) return {};
  const auto* palette = dynamic_cast<const CIndexedColorSpace*>(CColorSpace::Create(m_converter.GetInput(), array));
  if (!palette || palette->GetBaseComponentCount() != kLabComponents) return {};
  const std::vector<double> from = ReadProfileRanges(array[1].Resolve()[1]);
  constexpr double kByteMax = 255;
  std::vector<uint8_t> lookup;
  for (int index = 0; index <= palette->GetHiVal(); ++index) {
    const std::span<const uint8_t> entry = palette->GetEntry(index);
    for (int low = 0; low < 2 * kLabComponents; low += 2) {
      const double value = from[low] + entry[low / 2] / kByteMax * (from[low + 1] - from[low]);
      const double width = kConnectionSpaceRanges[low + 1] - kConnectionSpaceRanges[low];
      const double mapped = (value - kConnectionSpaceRanges[low]) / width * kByteMax;
      lookup.push_back(static_cast<uint8_t>(std::lround(std::clamp(mapped, 0.0, kByteMax))));
    }
  }
  return MakeString(lookup);
}

bool IsPaletteOverNoSpace(const CObjectPtr& space) {
  const CObjectPtr array = space.Resolve();
  if (!array.IsArray() || !array[0].EqualsAnyName({"Indexed", "I"})) return false;
  const CObjectPtr base = array[1].Resolve();
  if (base.IsName()) return !FindDeviceFamily(base.GetName());
  if (!base.IsArray()) return !base.IsStream();
  // ISO 32000-1, 8.6.3: an array names its family first; one that names none, or no family, is no space either.
  const CObjectPtr family = base[0];
  return !family.IsName() || (!FindDeviceFamily(family.GetName()) &&
                              !family.EqualsAnyName({"CalGray", "CalRGB", "CalCMYK", "Lab", "ICCBased", "Indexed", "I",
                                                     "Pattern", "Separation", "DeviceN"}));
}

CObjectPtr CColorConverter::ConvertIndexed(const CObjectPtr& source) {
  const CObjectPtr joined = JoinIndexedBases(source);
  const CObjectPtr& array = joined ? joined : source;
  const CObjectPtr expanded = MakeArray();
  for (const CObjectPtr& element : array.Elements()) expanded.Add(element);
  expanded.SetAt(0, MakeName("Indexed"));
  if (const CDeviceFamily* base = array[1].IsName() ? FindDeviceFamily(array[1].GetName()) : nullptr) {
    expanded.SetAt(1, MakeName(base->name));
  } else if (const CDeviceFamily* declared = FindDeclaredBase(array)) {
    expanded.SetAt(1, MakeName(declared->name));
  } else {
    ReportOverruledComponentCount(m_converter, array[1]);
    if (const CObjectPtr lookup = MapLookupToLabSpace(array)) expanded.SetAt(3, lookup);
  }
  return ConvertElements(expanded, {RoleNone, RoleColorSpace});
}

// ISO 19005-2, 6.2.4.4: all Separation spaces of a colorant have the same alternate space and tint transform.
CObjectPtr CColorConverter::ConvertSeparation(const CObjectPtr& array) {
  const CObjectPtr declared = WithDeclaredAlternate(array);
  if (!m_converter.IsPDFA2OrLater()) {
    return ConvertElements(declared, {RoleNone, RoleNone, RoleColorSpace, RoleFunction});
  }

  const CObjectPtr result = MakeArray({ConvertElement(array[0], RoleNone)});
  CObjectPtr colorant = ConvertElement(array[kColorantIndex], RoleNone);
  if (!colorant.IsName()) {
    if (const std::optional<std::string> name = NameOfStringColorant(array)) colorant = MakeName(*name);
  }
  result.Add(colorant);

  if (const auto first = m_separations.find(colorant.GetName()); colorant.IsName() && first != m_separations.end()) {
    for (int i = kAlternateIndex; i < first->second.GetSize(); ++i) result.Add(first->second[i]);
    return result;
  }

  // The alternate space will serve other resources too, so it cannot rely on the Default spaces of these.
  const ZEB::CScopedValue noDefaults(m_converter.GetCopyState().sourceResources, {});
  for (int i = kAlternateIndex; i < array.GetSize(); ++i) {
    const TRole role = i == kAlternateIndex ? RoleColorSpace : RoleNone;
    result.Add(i == kTintTransformIndex ? ConvertTintTransform(declared, result) : ConvertElement(declared[i], role));
  }
  if (colorant.IsName()) m_separations.emplace(colorant.GetName(), result);
  return result;
}

CObjectPtr CColorConverter::ConvertDeviceN(const CObjectPtr& array) {
  const CObjectPtr declared = WithDeclaredAlternate(array);
  if (!m_converter.IsPDFA2OrLater()) {
    return ConvertElements(declared, {RoleNone, RoleNone, RoleColorSpace, RoleFunction, RoleDeviceNAttributes});
  }
  // ISO 32000-1, 8.6.6.5: All names a colorant of Separation spaces only. A DeviceN space that names no other paints
  // every colorant, as that Separation space does.
  if (const CObjectPtr names = declared[kColorantIndex]; names.GetSize() == 1 && names[0].EqualsName("All")) {
    return ConvertSeparation(
        MakeArray({MakeName("Separation"), names[0], declared[kAlternateIndex], declared[kTintTransformIndex]}));
  }

  const CObjectPtr result = MakeArray();
  for (const TRole role : {RoleNone, RoleNone, RoleColorSpace})
    result.Add(ConvertElement(declared[result.GetSize()], role));
  result.Add(ConvertTintTransform(declared, result));
  const CObjectPtr attributes = DictionaryOrNew([&] {
    const auto noFlush = m_converter.SuspendFlushing();
    return ConvertElement(array[kAttributesIndex], RoleDeviceNAttributes);
  }());

  if (const CObjectPtr named = NameStringColorants(result[kColorantIndex])) result.SetAt(kColorantIndex, named);
  const CObjectPtr names = result[kColorantIndex];
  if (attributes["Subtype"].EqualsName("NChannel") && BreaksNChannelRules(names, attributes)) {
    attributes.DeleteEntry("Subtype");
  }
  const CObjectPtr colorants = DictionaryOrNew(attributes["Colorants"]);
  for (const CObjectPtr& name : names.Elements()) {
    if (!IsSpotColorant(name) || colorants[name.GetName()]) continue;
    if (const CObjectPtr separation = ConvertColorant(name.GetName())) {
      colorants.AddEntry(name.GetName(), separation);
    } else if (names.GetSize() == 1) {
      return MakeArray({MakeName("Separation"), name, result[kAlternateIndex], result[kTintTransformIndex]});
    }
  }
  if (colorants.GetSize() > 0) attributes.AddEntry("Colorants", colorants);
  if (attributes.GetSize() > 0) result.Add(attributes);
  return result;
}

// Empty if the input has no Separation space for it. That space may lead back to the colorant through its alternate.
CObjectPtr CColorConverter::ConvertColorant(std::string_view name) {
  const ZEB::CCycleGuard onPath(m_openColorants, std::string(name));
  return onPath ? ConvertElement(m_converter.GetInput().GetColorants()[name], RoleColorSpace) : nullptr;
}

}  // namespace PDF
