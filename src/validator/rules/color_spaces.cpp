// SPDX-License-Identifier: Apache-2.0
// Colour spaces (ISO 19005-1, 6.2.3; ISO 19005-2, 6.2.4).
#include <algorithm>
#include <optional>

#include "base/format.h"
#include "base/scoped_value.h"
#include "base/unicode.h"
#include "color/spaces/calibrated_color_spaces.h"
#include "color/spaces/color_space.h"
#include "pdf/document/document.h"
#include "pdf/objects/limits.h"
#include "validator/content_validator.h"
#include "validator/rules/stream_keys.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using TFamily = DOC::TColorSpaceFamily;

// The elements of a colour-space array.
constexpr int kNames = 1;
// Element 0 is the family name, and each family lays out the rest in its own way, which is why
// indices repeat: element 3 is the lookup table of an Indexed space but the tint transform of a
// Separation or DeviceN space. Use a constant only after the family is known.
constexpr int kProfile = 1;
constexpr int kAlternate = 2;
constexpr int kLookup = 3;
constexpr int kTintTransform = 3;
constexpr int kAttributes = 4;

// No value means that no limit is applied, which holds for versions before 1.3 and after 1.7.
// Version 1.4 still gets the older limit, 1.5 the later one.
std::optional<int> GetColorantLimit(CVersion version) {
  if (version < CVersion{1, 3} || version > CVersion{1, 7}) return std::nullopt;
  return version <= CVersion{1, 4} ? Limits::kMaxColorantsOfPdf14 : Limits::kMaxColorants;
}

bool ContainsName(const CObjectPtr& array, std::string_view name) {
  return std::ranges::any_of(array.Elements(), [&](const CObjectPtr& element) { return element.EqualsName(name); });
}

// Tells whether the first array is the more complete one at this index; false when both or neither
// have the element.
bool HasElementThatOtherLacks(const CObjectPtr& array, const CObjectPtr& other, int index) {
  return !array[index].IsNull() && other[index].IsNull();
}

}  // namespace

// Follows the base spaces down to the one that decides. An Indexed space over DeviceCMYK, with a
// DefaultCMYK that is an ICCBased space of four components, goes Indexed, DeviceCMYK, DefaultCMYK
// and yields true.
bool CValidator::IsICCBasedCMYK(CColorSpace* space, CDocument& document, CResources& resources) {
  bool defaultTaken = false;
  while (space) {
    switch (space->GetFamily()) {
      case TFamily::eICCBased:
        return space->GetComponentCount() == 4;
      case TFamily::eDeviceCMYK:
        // The default is taken once. Without this a DefaultCMYK that leads back to DeviceCMYK
        // would keep the loop running forever.
        if (std::exchange(defaultTaken, true)) return false;
        space = resources.GetColorSpace(&document, "DefaultCMYK");
        break;
      case TFamily::eIndexed:
      case TFamily::ePattern:
        space = space->GetBaseColorSpace();
        break;
      default:
        return false;
    }
  }
  // Reached when the walk runs out of spaces: none was given, no DefaultCMYK is defined, or a
  // Pattern space has no underlying space.
  return false;
}

bool CValidator::OnColorSpace(const CObjectPtr& colorSpace) { return CheckColorSpaceObject(colorSpace); }

// A null value gives false without a report, so a caller for whom the entry is required has to
// report its absence itself.
bool CValidator::CheckColorSpaceObject(const CObjectPtr& value, TDeviceCheck deviceCheck,
                                       TAbbreviations abbreviations) {
  if (value.IsNull()) return false;
  // These short names belong to inline images. They are looked for in the value as written, before
  // a space is created from it.
  if (abbreviations == TAbbreviations::Forbidden) {
    if (value.IsArray() && value[0].EqualsName("I")) Report(PDF_W_ABBREV, TIssue::None, {{"name", "I"}});
    if (value.EqualsAnyName({"G", "RGB", "CMYK"})) Report(PDF_W_ABBREV, TIssue::None, {{"name", value.GetName()}});
  }
  return CheckColorSpace(CColorSpace::Create(GetDocument(), value), deviceCheck);
}

// ISO 32000-1, 8.7.4.5.1 and 8.9.5.1: a shading or an image is painted in any space but a Pattern space; 8.6.5.5 and
// 8.6.6.4: nor is a profile's or a colorant's alternate one, which would leave a Pattern space beneath itself.
void CValidator::CheckNotPatternSpace(const CObjectPtr& value, std::string_view key) {
  // Both spellings are caught: the bare name Pattern and an array that starts with it, such as one
  // with DeviceRGB beneath.
  const CObjectPtr space = value.Resolve();
  if ((space.IsArray() ? space[0] : space).EqualsName("Pattern")) {
    Report(PDF_E_VALPROHIB, TIssue::PdfReference, {{"key", key}, {"val", "Pattern"}});
  }
}

// The result says whether there is a space to work with, not whether it conforms: only a null
// space gives false, while defects found further down are reported and still give true.
bool CValidator::CheckColorSpace(CColorSpace* space, TDeviceCheck deviceCheck) {
  if (!space) {
    Report(PDF_E_INVCS, TIssue::FileFormat);
    return false;
  }

  const TFamily family = space->GetFamily();
  if (DOC::IsDeviceFamily(family)) {
    // The check goes on with the document's own object for this family, so that all uses of a
    // device space share one checked mark.
    CColorSpace& device = *GetDocument().GetDeviceColorSpace(family);
    // The default comes first because it depends on the resources in force. When it stands in, the
    // device space is not marked as checked, so a later use under resources without a default is
    // still tested.
    if (CheckDefaultColorSpace(device, deviceCheck) || !BeginColorSpaceCheck(device, deviceCheck)) return true;
    if (m_compliance.isPdfA && deviceCheck == TDeviceCheck::On) CheckDeviceColorSpace(device);
    return true;
  }

  // A space covered before counts as usable. The mark is set before the spaces inside are visited,
  // so a repeated use of the same object does not repeat its reports.
  if (!BeginColorSpaceCheck(*space, deviceCheck)) return true;
  const CPathGuard onPath(*this, space->GetObject(), "ColorSpace");
  if (!onPath) return true;
  const CColorSpaceContextDescription description(m_contexts, space);
  switch (family) {
    case TFamily::eIndexed:
      CheckIndexedSpace(*space, deviceCheck);
      break;
    case TFamily::ePattern:
      // A Pattern space without an underlying space has nothing further to check.
      if (CColorSpace* underlying = space->GetBaseColorSpace()) CheckColorSpace(underlying, deviceCheck);
      break;
    case TFamily::eICCBased:
      CheckICCBasedSpace(*space);
      break;
    case TFamily::eSeparation:
      CheckSeparationSpace(*space, deviceCheck);
      break;
    case TFamily::eDeviceN:
      CheckDeviceNSpace(*space, deviceCheck);
      break;
    case TFamily::eCalGray:
    case TFamily::eCalRGB:
    case TFamily::eLab:
      CheckCalibratedSpace(*space);
      break;
    default:
      break;
  }
  return true;
}

// True means that a default space stands in for the device space, which then needs no output
// intent. Without a content context there are no resources to search, and the device space stands
// for itself.
bool CValidator::CheckDefaultColorSpace(CColorSpace& device, TDeviceCheck deviceCheck) {
  CContentValidatorContext* context = GetContentContext();
  if (!context) return false;
  const std::string_view name = CDocument::GetDefaultColorSpaceName(device.GetName());
  CColorSpace* substitute = context->resources.GetColorSpace(&GetDocument(), name);
  // A default that resolves to the device space itself replaces nothing, so the device space still
  // has to be covered by the output intent.
  if (!substitute || substitute == &device) return false;
  // ISO 32000-1, 8.6.5.6: a Default space takes the colour operands of the device space as they stand, which a Pattern
  // space, taking a pattern, cannot, nor a space of another count. Readers pass over it and draw the device space.
  if (substitute->GetFamily() == TFamily::ePattern) {
    Report(PDF_E_VALPROHIB, TIssue::PdfReference, {{"key", name}, {"val", "Pattern"}});
    return false;
  }
  // For example, a DefaultRGB of four components is reported as needing three, and DeviceRGB is
  // then checked as if no default existed.
  if (const int components = device.GetComponentCount(); substitute->GetComponentCount() != components) {
    Report(PDF_E_VALTYPE, TIssue::PdfReference,
           {{"key", name}, {"type", ZEB::FormatA("color space with %d components", components)}});
    return false;
  }
  {
    // A default applies once: the device spaces inside of it stand for themselves.
    const ZEB::CScopedValue noContext(m_parserContext, nullptr);
    // With the context cleared, a DefaultRGB whose alternate is DeviceRGB has that alternate
    // tested against the output intent instead of looking up DefaultRGB again.
    CheckColorSpace(substitute, deviceCheck);
  }
  if (m_compliance.part >= 2 && !context->hasOwnResources) Report(PDF_W_NORES, TIssue::PdfReference);
  return true;
}

// True if the space is still to be checked at this depth. In PDF/A a check without the device test
// is recorded apart from the full mark, so that a later use with the test on still goes through.
// Outside PDF/A the test makes no difference, and the first visit sets the full mark.
bool CValidator::BeginColorSpaceCheck(CColorSpace& space, TDeviceCheck deviceCheck) {
  if (space.IsChecked()) return false;
  if (m_compliance.isPdfA && deviceCheck == TDeviceCheck::Off) {
    return m_resourceChecks.partlyCheckedSpaces.Visit(&space);
  }
  space.SetChecked();
  return true;
}

void CValidator::CheckDeviceColorSpace(const CColorSpace& space) {
  const TFamily family = space.GetFamily();
  // Gray is covered by an output intent of any family, the others only by one of their own. Under
  // a CMYK intent DeviceGray and DeviceCMYK pass and DeviceRGB is reported; without an intent all
  // three are.
  const bool hasIntent =
      m_outputIntentColorSpace && (family == TFamily::eDeviceGray || family == m_outputIntentColorSpace->GetFamily());
  if (!hasIntent) Report(PDF_W_DEVCOLOR, TIssue::DeviceColor, {{"cs", space.GetName()}});
}

void CValidator::CheckIndexedSpace(const CColorSpace& space, TDeviceCheck deviceCheck) {
  constexpr std::string_view kBase = "base color space";
  CColorSpace* base = space.GetBaseColorSpace();
  if (!base) {
    Report(PDF_E_VALREQ, TIssue::PdfReference, {{"key", kBase}, {"v1", "null"}, {"v2", "valid color space"}});
  } else if (base->GetFamily() == TFamily::eIndexed || base->GetFamily() == TFamily::ePattern) {
    // Neither family is allowed as a base, and such a base is not descended into after the report.
    Report(PDF_E_VALTYPE, TIssue::PdfReference,
           {{"key", kBase}, {"type", "device or CIE-based color space or a Separation or DeviceN space"}});
  } else {
    CheckColorSpace(base, deviceCheck);
  }
  // The lookup table may be a stream, whose keys are checked even when the base was rejected.
  CheckKeys(kStreamKeys, space.GetObject()[kLookup]);
}

// ISO 32000-1, 8.6.5.2 to 8.6.5.4: a CIE-based space is an array of its family and a dictionary of its parameters,
// without which readers draw it in a device space.
void CValidator::CheckCalibratedSpace(const CColorSpace& space) {
  if (!CCalibratedColorSpace::LacksParameters(space.GetObject())) return;
  Report(PDF_E_VALTYPE, TIssue::PdfReference, {{"key", space.GetName()}, {"type", "dictionary"}});
}

void CValidator::CheckICCBasedSpace(const CColorSpace& space) {
  const CObjectPtr& object = space.GetObject();
  // The space may be represented by the profile stream itself or by the usual array, where the
  // profile is element 1.
  const CObjectPtr profile = object.IsStream() ? object : object[kProfile];
  if (!profile.IsStream()) {
    Report(PDF_E_VALTYPE, TIssue::PdfReference, {{"key", "ICC Profile"}, {"type", "stream"}});
  } else if (profile["Alternate"] == object) {
    // An Alternate equal to the space itself would lead back here, so it is reported and the
    // profile is not examined further.
    Report(PDF_E_VALPROHIB, TIssue::PdfReference, {{"key", "Alternate"}, {"val", FormatReference(object)}});
  } else {
    CheckNotPatternSpace(profile["Alternate"], "Alternate");
    CheckICCProfile(profile, TProfileUse::ColorSpace);
  }
}

void CValidator::CheckSeparationSpace(const CColorSpace& space, TDeviceCheck deviceCheck) {
  if (m_compliance.part >= 2) CheckColorantDefinition(space.GetObject());
  CheckNotPatternSpace(space.GetObject()[kAlternate], "alternate color space");
  // Created here rather than inside a check because the tint transform needs its component count.
  // If creation fails, CheckColorSpace reports it, and the transform is checked without a known
  // number of outputs.
  CColorSpace* alternate = CColorSpace::Create(GetDocument(), space.GetObject()[kAlternate]);
  CheckColorSpace(alternate, deviceCheck);
  CheckTintTransform(space, alternate);
}

// ISO 19005-2, 6.2.4.4: one name stands for one colorant throughout the file.
void CValidator::CheckColorantDefinition(const CObjectPtr& separation) {
  // Without a name there is no key to file the definition under, so the comparison is left out.
  if (!separation[kNames].IsName()) {
    Report(PDF_W_NAMEENC, TIssue::PdfReference, {{"name", "separation color space"}});
    return;
  }
  CheckNameEncoding(separation[kNames]);
  // The dictionary is made at the first Separation space and kept in the document, so that
  // definitions from different pages meet in it.
  if (!GetDocument().GetColorants()) GetDocument().SetColorants(MakeDictionary());
  const CObjectPtr colorants = GetDocument().GetColorants();
  const std::string_view name = separation[kNames].GetName();
  const CObjectPtr known = colorants[name];
  // The first definition found becomes the one that later ones are measured against.
  if (!known) {
    colorants.AddEntry(name, separation);
    return;
  }

  // Only the alternate space and the tint transform are compared, by content, so equal copies in
  // separate objects agree.
  if (EqualObjects(known[kAlternate], separation[kAlternate]) &&
      EqualObjects(known[kTintTransform], separation[kTintTransform])) {
    return;
  }
  m_results.colorantConflicts.push_back(ZEB::AnsiToWide(name));
  Report(PDF_W_COLORANTMIS, TIssue::PdfReference, {{"name", name}});
  // The fuller definition is filed for later comparisons: if the known one has no tint transform
  // and this one has, this one is stored under the name.
  if (HasElementThatOtherLacks(separation, known, kAlternate) ||
      HasElementThatOtherLacks(separation, known, kTintTransform)) {
    colorants.AddEntry(name, separation);
  }
}

void CValidator::CheckDeviceNSpace(const CColorSpace& space, TDeviceCheck deviceCheck) {
  const CObjectPtr& array = space.GetObject();
  if (m_compliance.part >= 2) {
    CheckColorantNames(array[kNames], array[kAttributes]);
    // A DeviceN space of All alone paints as the Separation space of All, which a conversion writes in its place:
    // it has to agree with the others of that name.
    if (array[kNames].GetSize() == 1 && array[kNames][0].EqualsName("All")) {
      // The alternate space and the tint transform have the same indices in both families, so they
      // can be carried over as they are.
      CheckColorantDefinition(
          MakeArray({MakeName("Separation"), array[kNames][0], array[kAlternate], array[kTintTransform]}));
    }
  }
  CheckColorantCount(array[kNames].GetSize());

  // Each entry is filed under the colorant it describes, so the name inside the Separation array
  // has to equal its key. This also reaches entries that the names array does not mention.
  for (const auto& [name, separation] : array[kAttributes]["Colorants"].Entries()) {
    if (!separation[kNames].EqualsName(name)) {
      Report(PDF_E_VALREQ, TIssue::PdfReference, {{"key", "Name"}, {"v1", separation[kNames].GetName()}, {"v2", name}});
    }
    CheckColorSpaceObject(separation, deviceCheck);
  }

  // The process colorants of an NChannel space are painted in its Process colour space, so a device space named
  // there needs the output intent or a default colour space as any other use does (ISO 19005-2, 6.2.4.3).
  if (const CObjectPtr process = array[kAttributes]["Process"]["ColorSpace"]; process) {
    CheckColorSpaceObject(process, deviceCheck);
  }
  CheckNotPatternSpace(array[kAlternate], "alternate color space");
  CheckColorSpaceObject(array[kAlternate], deviceCheck);
  CheckTintTransform(space, space.GetAlternateColorSpace());
}

// Sorts each colorant into process, reserved or spot colour. In an NChannel space of Cyan and
// Spot1 whose Process components list Cyan but whose Colorants dictionary lacks Spot1, only Spot1
// is reported.
void CValidator::CheckColorantNames(const CObjectPtr& names, const CObjectPtr& attributes) {
  const bool isNChannel = attributes["Subtype"].EqualsName("NChannel");
  for (int i = 0; i < names.GetSize(); ++i) {
    const CObjectPtr colorant = names[i];
    const std::string_view name = colorant.GetName();
    CheckNameEncoding(colorant);
    if (!colorant.IsName()) {
      Report(PDF_W_NAMEENC, TIssue::PdfReference, {{"name", ZEB::FormatA("colorant no. %d", i)}});
    } else if (colorant.EqualsAnyName({"Cyan", "Magenta", "Yellow", "Black"})) {
      // The four process names need no entry in Colorants; an NChannel space has to list them
      // among its Process components instead.
      if (isNChannel && !ContainsName(attributes["Process"]["Components"], name)) {
        Report(PDF_E_KEYREQ, TIssue::PdfReference, {{"key", name}});
      }
    } else if (colorant.EqualsAnyName({"None", "All"})) {
      // All is reported in either kind of space, None only in an NChannel space.
      if (isNChannel || name == "All") Report(PDF_W_KEYPROHIB, TIssue::PdfReference, {{"key", name}});
    } else if (const CObjectPtr separation = attributes["Colorants"][name]; separation.IsNull()) {
      // Any other name is a spot colour and needs its own definition in Colorants.
      Report(PDF_E_KEYREQ, TIssue::PdfReference, {{"key", name}});
    } else if (!separation[kNames].EqualsName(name)) {
      Report(PDF_W_VALREQ, TIssue::PdfReference,
             {{"key", "colorant name"}, {"v1", separation[kNames].GetName()}, {"v2", name}});
    }
  }
}

void CValidator::CheckColorantCount(int count) {
  const std::optional<int> limit = GetColorantLimit(m_compliance.GetVersion());
  if (!limit || count <= *limit) return;
  Report(PDF_E_DEVICENCOMP, TIssue::PdfReference, {{"n", count}, {"nmax", *limit}});
  // The hint is set only if the count exceeds the limit of the older versions but fits the later
  // one; a count beyond both gains nothing from a newer version.
  if (count <= Limits::kMaxColorants) m_results.upgradeHint = true;
}

void CValidator::CheckTintTransform(const CColorSpace& space, const CColorSpace* alternate) {
  const CObjectNumberGuard number(m_objectNumber, space.GetObject());
  // The function takes one input per component of the space and gives one output per component of
  // the alternate: two colorants over DeviceCMYK need two inputs and four outputs. Without an
  // alternate the number of outputs is left open.
  CheckFunctionUse(space.GetObject()[kTintTransform], space.GetComponentCount(),
                   alternate ? std::optional(alternate->GetComponentCount()) : std::nullopt);
}

}  // namespace PDF
