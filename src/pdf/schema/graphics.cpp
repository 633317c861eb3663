// SPDX-License-Identifier: Apache-2.0
// Resources, XObjects, optional content, colour spaces, functions, shadings and patterns.

#include "pdf/schema/notation.h"

namespace CTX {
namespace {

// The context that stands at the place of the value's type number.
const IContext* ChooseByNumber(std::initializer_list<const IContext*> contexts, const PDF::CObjectPtr& type) {
  // The conversion to an unsigned type lets one comparison guard both ends: -1 becomes a huge
  // number, fails the test and gives null, just as a number past the end of the list does.
  const auto number = static_cast<size_t>(type.GetIntegerValue());
  return number < contexts.size() ? contexts.begin()[number] : nullptr;
}

}  // namespace

// Resources and graphics states (ISO 32000-1, 7.8.3 and 8.4.5).

constexpr TRecogniser kNameOrFunction = ByKind<CName, DictionaryBy<ResolveFunction>>;

DICT(CResources, CDict, {"ExtGState", CExtGStateResources}, {"ColorSpace", CColorSpaceResources},
     {"Pattern", CPatternResources}, {"Shading", CShadingResources}, {"XObject", CXObjectResources},
     {"Font", CFontResources}, {"ProcSet", CProcSet}, {"Properties", CPropertiesResources});
// Resource names are chosen freely by each document, so only the category says what an entry is,
// and the rule holds for any key.
ANY_KEY(CExtGStateResources, CExtGState);
ANY_KEY(CColorSpaceResources, ResolveColorSpace);
ANY_KEY(CPatternResources, ResolvePattern);
ANY_KEY(CShadingResources, ResolveShading);
ANY_KEY(CXObjectResources, ResolveXObject);
SAME(CFontResources, CFontMap);
ANY_KEY(CPropertiesResources, ResolveProperties);
ANY_KEY(CProcSet, CProcSetName);
SAME(CProcSetName, CName);
// TR and TR2 have a recogniser of their own because they also accept an array, which
// kNameOrFunction does not list.
DICT(CExtGState, CDict, {"Font", CFontAndSize}, {"BG", kNameOrFunction}, {"BG2", kNameOrFunction},
     {"UCR", kNameOrFunction}, {"UCR2", kNameOrFunction}, {"TR", CTransferFunction::Discriminate},
     {"TR2", CTransferFunction::Discriminate}, {"SMask", ByKind<CSMaskDict, CName>});

// Forms and groups (8.10, 11.6.6).

DICT(CXObject, CStream, {"Metadata", CMetadata}, {"OPI", COPI}, {"StructParent", CStructParent},
     {"StructParents", CStructParents}, {"Name", Volatile<eModification, CName>}, {"OC", ResolveOC},
     {"AF", CAssociatedFilesArray});
DICT(CForm, CXObject, {"BBox", CRectangle}, {"Matrix", CMatrix}, {"Resources", CResources}, {"Ref", CReference},
     {"PieceInfo", CPagePiece});
DICT(CGroup, CForm, {"Group", ResolveGroupAttrs});
// Group is described again here. A context's own entries are asked before those of its base, so
// this rule wins over the one in CGroup, and a walk gets CTransparencyGroupAttrs without asking
// the recogniser.
DICT(CTransparencyGroup, CGroup, {"Group", CTransparencyGroupAttrs});
DICT(CGroupAttrs, CDict, {"S", CName});
DICT(CTransparencyGroupAttrs, CGroupAttrs, {"CS", ResolveColorSpace});
SAME(COPI, CDict);
SAME(CReference, CDict);

// The form is classed by its Group entry: no dictionary there gives CForm, a group whose S is
// Transparency gives CTransparencyGroup, and another S gives CGroup. Both group contexts rest on
// CForm, so Is(CForm) holds for all three answers.
const IContext* ResolveForm(const PDF::CObjectPtr& value) {
  const PDF::CObjectPtr group = value["Group"];
  if (!group.IsDictionary()) return &CForm;
  return ResolveGroupAttrs(group) == &CTransparencyGroupAttrs ? &CTransparencyGroup : &CGroup;
}

// A missing or different S is not an error here; it gives the general CGroupAttrs.
const IContext* ResolveGroupAttrs(const PDF::CObjectPtr& value) {
  return value["S"].EqualsName("Transparency") ? &CTransparencyGroupAttrs : &CGroupAttrs;
}

// Images and masks (8.9, 11.6.5).

SAME(CImageBase, CXObject);
// The kind of Mask decides its role: a stream is a mask image, and an array is a list of colour
// ranges to leave unpainted.
DICT(CImage, CImageBase, {"ColorSpace", ResolveColorSpace}, {"Mask", ByKind<CMaskImage, CColorKeyMask>},
     {"Alternates", ArrayOf<CAlternate>}, {"SMask", CSMaskImage});
SAME(CThumbnail, CImage);
DICT(CMaskImage, CImageBase, {"ImageMask", CBoolean});
// Built on CImageBase and not on CImage, so a soft mask does not itself inherit Mask, SMask or
// Alternates.
DICT(CSMaskImage, CImageBase, {"ColorSpace", ResolveColorSpace});
SAME(CColorKeyMask, ArrayOf<CInteger>);
DICT(CAlternate, CDict, {"Image", ResolveImage}, {"DefaultsForPrinting", CBoolean}, {"OC", ResolveOC});
DICT(CSMaskDict, CDict, {"G", ResolveXObject}, {"TR", kNameOrFunction});

// Only a true ImageMask makes a stencil mask; an image that says false is an ordinary CImage.
const IContext* ResolveImage(const PDF::CObjectPtr& value) {
  return value["ImageMask"].GetBooleanValue() ? &CMaskImage : &CImage;
}

// A Subtype name is final: one that is neither Form nor Image gives null, whatever other keys
// exist. Only without it do the keys speak: a BBox array means a form and an integer Width means
// an image. BBox is tested first, so a value that has both is a form.
const IContext* ResolveXObject(const PDF::CObjectPtr& value) {
  static constexpr CField kSubtypes[] = {{"Form", ResolveForm}, {"Image", ResolveImage}};
  if (value["Subtype"].IsName()) return ChooseByName(kSubtypes, "Subtype", value);
  if (value["BBox"].IsArray()) return ResolveForm(value);
  return value["Width"].IsInteger() ? ResolveImage(value) : nullptr;
}

// Optional content and property lists (8.11, 14.6.2).

constexpr TRecogniser kGroups = ByKind<COCGroup, ArrayOf<COCGroup>>;
// Shared by ResolveOC and ResolveProperties, which differ only in what they answer when Type is
// not listed.
constexpr CField kOptionalContentTypes[] = {{"OCG", COCGroup}, {"OCMD", COCMD}};

DICT(COCProperties, CDict, {"OCGs", kGroups}, {"D", CDefaultOCConf}, {"Configs", ArrayOf<COCConf>});
// RBGroups has one more level than its neighbours: each of its elements is itself an array of
// groups.
DICT(COCConf, CDict, {"Order", COCGOrder}, {"ON", ArrayOf<COCGroup>}, {"OFF", ArrayOf<COCGroup>},
     {"RBGroups", ArrayOf<ArrayOf<COCGroup>>}, {"Locked", ArrayOf<COCGroup>});
SAME(CDefaultOCConf, COCConf);
// Only the first element can be the label of a list.
constexpr CRule kOrderHead[] = {ByKind<COCGroup, COCGOrder, CTextString>};
// In [(Layers) 5 0 R [6 0 R]], element 0 matches CTextString, element 1 is a COCGroup and element
// 2 is a nested COCGOrder, which is read by the same rules again. A string at a later position has
// no alternative to match.
constinit const IContext COCGOrder{.base = &CArray, .elements = kOrderHead, .anyIndex = ByKind<COCGroup, COCGOrder>};
SAME(COCGroup, CDict);
DICT(COCMD, CDict, {"OCGs", kGroups});
SAME(COC, CDict);
DICT(CProperties, CDict, {"Metadata", CMetadata}, {"AF", CAssociatedFilesArray});

const IContext* ResolveOC(const PDF::CObjectPtr& value) {
  return ChooseByName(kOptionalContentTypes, "Type", value, &COC);
}

// Type is asked first, so an optional content group stays one even in a property list. Otherwise
// the Subtype XML marks metadata, and all else is CProperties.
const IContext* ResolveProperties(const PDF::CObjectPtr& value) {
  return ChooseByName(kOptionalContentTypes, "Type", value,
                      value["Subtype"].EqualsName("XML") ? &CMetadata : &CProperties);
}

// Colour spaces (8.6). Each family is also a CColorSpace.

#define FAMILY(name, ...)                              \
  constexpr CRule k##name##Elements[] = {__VA_ARGS__}; \
  constinit const IContext name { .base = &CArray, .merged = &CColorSpace, .elements = k##name##Elements }

// Has no entries and no base. It is a mark that the colour space contexts share through merged, so
// that one test, Is(CColorSpace), covers both the names and the arrays.
constinit const IContext CColorSpace{};
MERGE(CDeviceColorSpace, CName, CColorSpace);
MERGE(CColoredPatternColorSpace, CName, CColorSpace);
FAMILY(CABCBasedColorSpace, CName, CDict);
FAMILY(CICCBasedColorSpace, CName, CICCProfile);
// In [/Indexed /DeviceRGB 255 <...>], element 0 is the family name, element 1 goes back into
// ResolveColorSpace and gives CDeviceColorSpace, element 2 is the integer 255, and element 3 is a
// string or a stream.
FAMILY(CIndexedColorSpace, CName, ResolveColorSpace, CInteger, ByKind<CString, CLookupStream>);
FAMILY(CSeparationColorSpace, CName, CName, ResolveColorSpace, ResolveFunction);
// Here element 1 is an array of names, one for each colorant, where CSeparationColorSpace has a
// single name.
FAMILY(CDeviceNColorSpace, CName, ArrayOf<CName>, ResolveColorSpace, ResolveFunction, CDeviceNAttrs);
FAMILY(CUncoloredPatternColorSpace, CName, ResolveColorSpace);
DICT(CICCProfile, CStream, {"Metadata", CMetadata}, {"Alternate", ResolveColorSpace});
SAME(CLookupStream, CStream);
DICT(CDeviceNAttrs, CDict, {"Subtype", CName}, {"Colorants", AnyKey<CSeparationColorSpace>});
DICT(CSeparation, CDict, {"Pages", ArrayOf<CPage>}, {"ColorSpace", ResolveColorSpace});

const IContext* ResolveColorSpace(const PDF::CObjectPtr& value) {
  static constexpr CField kNames[] = {
      {"DeviceGray", CDeviceColorSpace},      {"G", CDeviceColorSpace},
      {"DeviceRGB", CDeviceColorSpace},       {"RGB", CDeviceColorSpace},
      {"DeviceCMYK", CDeviceColorSpace},      {"CMYK", CDeviceColorSpace},
      {"Pattern", CColoredPatternColorSpace},
  };
  static constexpr CField kFamilies[] = {
      {"CalGray", CABCBasedColorSpace}, {"CalRGB", CABCBasedColorSpace},       {"CalCMYK", CABCBasedColorSpace},
      {"Lab", CABCBasedColorSpace},     {"ICCBased", CICCBasedColorSpace},     {"Indexed", CIndexedColorSpace},
      {"I", CIndexedColorSpace},        {"Separation", CSeparationColorSpace}, {"DeviceN", CDeviceNColorSpace},
  };
  const bool isArray = value.IsArray();
  // Pattern is not in kFamilies, so it is settled here. With a second element, as in [/Pattern
  // /DeviceRGB], the pattern takes its colour from that space; [/Pattern] alone goes on and ends
  // as CColoredPatternColorSpace.
  if (isArray && value[0].EqualsName("Pattern") && value[1]) return &CUncoloredPatternColorSpace;
  const CRule* rule = isArray ? FindRule(kFamilies, value[0]) : FindRule(kNames, value);
  // A plain name may come wrapped in an array. The size must be exactly 1: [/DeviceRGB] is
  // accepted, while [/DeviceRGB 3] finds no rule and gives null.
  if (!rule && isArray && value.GetSize() == 1) rule = FindRule(kNames, value[0]);
  return rule ? rule->Apply(value) : nullptr;
}

// Functions, shadings and patterns (7.10, 8.7).

DICT(CFunction, CDict, {"Range", ArrayOf<CReal>});
DICT(CSampledFunction, CFunction, {"Encode", ArrayOf<CReal>}, {"Decode", ArrayOf<CReal>});
// Sampled functions keep their data in a stream, so this context needs the stream entries, such as
// Filter, beside those of a function. CType4Function is merged for the same reason.
MERGE(CType0Function, CStream, CSampledFunction);
SAME(CType2Function, CFunction);
SAME(CType3Function, CFunction);
MERGE(CType4Function, CStream, CFunction);
ARRAY(CTransferFunctions, kNameOrFunction, kNameOrFunction, kNameOrFunction, kNameOrFunction);

DICT(CShading, CDict, {"ColorSpace", ResolveColorSpace});
DICT(CShadingWithFunction, CShading, {"Function", ResolveFunction});
SAME(CType1Shading, CShadingWithFunction);
SAME(CType2Shading, CShadingWithFunction);
SAME(CType3Shading, CShadingWithFunction);
SAME(CType4Shading, CShadingWithFunction);
SAME(CType5Shading, CShadingWithFunction);
SAME(CType6Shading, CShadingWithFunction);
SAME(CType7Shading, CShadingWithFunction);

DICT(CTilingPattern, CDict, {"BBox", CRectangle}, {"Resources", CResources}, {"Matrix", CMatrix});
DICT(CShadingPattern, CDict, {"Shading", ResolveShading}, {"ExtGState", CExtGState});

// A missing function is CNull, which keeps it apart from null for an unknown type. Position 1 is a
// null pointer because there is no function type 1. FunctionType 4 picks the last context, and 5
// is not below the size of 5, so it gives null.
const IContext* ResolveFunction(const PDF::CObjectPtr& value) {
  if (!value) return &CNull;
  return ChooseByNumber({&CType0Function, nullptr, &CType2Function, &CType3Function, &CType4Function},
                        value["FunctionType"]);
}

// An array holds one transfer function for each of four components; a single name or function
// serves them all.
const IContext* CTransferFunction::Discriminate(const PDF::CObjectPtr& value) {
  return value.IsArray() ? &CTransferFunctions : kNameOrFunction(value);
}

// Shading types begin at 1, and the leading null pointer keeps each context at the index of its
// number. Removing it would shift every type by one.
const IContext* ResolveShading(const PDF::CObjectPtr& value) {
  return ChooseByNumber({nullptr, &CType1Shading, &CType2Shading, &CType3Shading, &CType4Shading, &CType5Shading,
                         &CType6Shading, &CType7Shading},
                        value["ShadingType"]);
}

const IContext* ResolvePattern(const PDF::CObjectPtr& value) {
  return ChooseByNumber({nullptr, &CTilingPattern, &CShadingPattern}, value["PatternType"]);
}

}  // namespace CTX
