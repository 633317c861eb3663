// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/walk_guards.h"
#include "color/images/image.h"
#include "color/spaces/color_space.h"
#include "color/spaces/indexed_color_space.h"
#include "converter/color/color_converter.h"
#include "converter/color/device_families.h"
#include "converter/color/unmade_spaces.h"
#include "converter/converter.h"
#include "converter/embedded_files.h"
#include "converter/images/graphics_rules.h"
#include "converter/images/image_converter.h"
#include "converter/images/image_samples.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/number_limits.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/limits.h"
#include "streams/stream_error_handler.h"

namespace PDF {
namespace {

using enum TEntryVerdict;

// ISO 19005-2, 6.2.8 and 6.2.9. The resources of a form are collected anew as its content is copied.
constexpr std::string_view kDroppedKeys[] = {"OPI", "PS", "Subtype2", "Ref", "Alternates", "Interpolate", "Resources"};

// ISO 32000-1, 8.9.7: the abbreviations of inline images are not allowed in an image XObject. Readers take one where
// the full key is missing, as for an inline image, so it is written out there and left out otherwise.
struct CAbbreviatedKey {
  std::string_view abbreviation, key;
};
constexpr CAbbreviatedKey kInlineImageKeys[] = {
    {"BPC", "BitsPerComponent"}, {"CS", "ColorSpace"}, {"D", "Decode"}, {"H", "Height"},
    {"IM", "ImageMask"},         {"I", "Interpolate"}, {"W", "Width"},
};

constexpr int64_t kDepths[] = {1, 2, 4, 8, 16};

constexpr std::string_view kThumbnailKeys[] = {"Type",   "Subtype", "Width",  "Height",      "ColorSpace",
                                               "Decode", "Length",  "Filter", "DecodeParms", "BitsPerComponent"};

constexpr std::string_view kMaskKeys[] = {"Mask", "SMask", "SMaskInData"};
constexpr std::string_view kPassedOverImageKeys[] = {"ID", "OC", "SMaskInData"};
// ISO 32000-1, table 89: Decode is an array of numbers and ImageMask a boolean. Readers differ on one of another kind:
// some draw nothing of the image, others draw it with a Decode of their own making. The file is damaged there, and
// the copy draws the samples as they are, without the entry, which the log reports.
constexpr std::string_view kDamagedImageKeys[] = {"Decode", "ImageMask"};

bool IsStencilMask(const CDictionaryCopy& copy) { return copy.role == RoleImage && CImage(copy.source).IsImageMask(); }

bool IsAllowedDepth(const CObjectPtr& depth) { return std::ranges::count(kDepths, depth.GetIntegerValue()) > 0; }

// Names the entry as the analysis does: the key, or the first element of an array that is no number.
void ReportValueOfAnotherKind(CConverter& converter, std::string_view key, const CObjectPtr& value) {
  if (key == "ImageMask") {
    converter.ReportError({TEventKind::Corrupt}, PDF_E_VALTYPE, {{"key", "ImageMask"}, {"type", "boolean"}});
    return;
  }
  if (!value.IsArray()) {
    converter.ReportError({TEventKind::Corrupt}, PDF_E_VALTYPE, {{"key", "Decode"}, {"type", "array"}});
    return;
  }
  int index = 0;
  while (index < value.GetSize() && value[index].IsNumber()) ++index;
  converter.ReportError({TEventKind::Corrupt}, PDF_E_VALTYPE,
                        {{"key", "Decode[" + std::to_string(index) + "]"}, {"type", "number"}});
}

void ReplaceSoftMask(CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value) {
  CImageConverter& images = copy.converter.GetImages();
  CObjectPtr mask;
  if (key == "SMask") {
    mask = images.ConvertSoftMask(value);
  } else if (value.GetIntegerValue() > 0 && !copy.source["SMask"].IsStream()) {
    // ISO 32000-1, 8.9.5.1: a soft-mask image overrides the opacity in the JPEG 2000 data, which readers then ignore.
    mask = images.ConvertSoftMaskInData(copy.GetObjectOrSource());
  }
  if (mask) copy.target.AddEntry("Mask", mask);
}

// ISO 32000-1, 11.6.5.3: neither the SMask nor the Mask of a soft mask is applied. A soft mask whose SMask or Mask
// entries lead back to the image it masks, or that is the image itself, makes a cycle that the analysis refuses.
bool LeadsBackTo(const CObjectPtr& mask, int image) {
  ZEB::CVisitedSet<int> seen;
  std::vector<CObjectPtr> open{mask};
  while (!open.empty()) {
    const CObjectPtr next = open.back();
    open.pop_back();
    if (!next.IsStream() || next.GetObjNumber() == 0) continue;
    if (next.GetObjNumber() == image) return true;
    if (!seen.Visit(next.GetObjNumber())) continue;
    open.push_back(next["SMask"]);
    open.push_back(next["Mask"]);
  }
  return false;
}

// Readers draw the image of such a cycle once through its soft mask, so the mask is written as a copy of its samples
// without SMask. A mask whose samples cannot be read so is lost, which is reported.
void WriteMaskWithoutCycle(CDictionaryCopy& copy, const CObjectPtr& source) {
  const ZEB::CStreamPtr samples = source.GetDecodedStream();
  const CObjectPtr depth = source["BitsPerComponent"];
  if (!ZEB::IsUsable(samples) || !depth.IsInteger() || !source["Width"].IsInteger() || !source["Height"].IsInteger()) {
    copy.converter.ReportEvent(PDF_M_PDFA_EVNT_IMGSMASKRM);
    return;
  }
  const CObjectPtr mask = copy.converter.GetOutputFile().CreateIndirectObject(MakeDictionary({
      {"Type", MakeName("XObject")},
      {"Subtype", MakeName("Image")},
      {"Width", MakeInteger(source["Width"].GetIntegerValue())},
      {"Height", MakeInteger(source["Height"].GetIntegerValue())},
      {"ColorSpace", MakeName("DeviceGray")},
      {"BitsPerComponent", MakeInteger(depth.GetIntegerValue())},
  }));
  if (const CObjectPtr decode = source["Decode"]; decode.IsArray() && decode.GetSize() >= 2) {
    mask.AddEntry("Decode", MakeArray({MakeReal(decode[0].GetRealValue()), MakeReal(decode[1].GetRealValue())}));
  }
  // The colours of the image may be premultiplied with this mask.
  if (const CObjectPtr matte = source["Matte"]; matte.IsArray()) {
    mask.AddEntry("Matte", copy.converter.TraverseUnderKey(matte, RoleNone));
  }
  mask.Encode(samples, "FlateDecode");
  copy.target.AddEntry("SMask", mask);
}

bool IsSoftMaskCopy(CDictionaryCopy& copy) {
  return copy.converter.GetImages().IsSoftMaskCopy(copy.GetObjectOrSource(), copy.role);
}

// The form of a luminosity mask is a transparency group (ISO 32000-1, 11.6.5.2), and readers take the luminosity from
// the space of its group where the group leaves out its subtype: the group becomes the one that it has to be.
void WriteLuminosityGroup(CDictionaryCopy& copy, const CObjectPtr& group) {
  if (!group.IsDictionary() || group.Has("S")) return;
  const CObjectPtr named = MakeDictionary();
  for (const auto& [key, value] : group.Entries()) named.AddEntry(key, value);
  named.AddEntry("S", MakeName("Transparency"));
  if (const CObjectPtr written = copy.converter.TraverseUnderKey(named, RoleGroupAttributes)) {
    copy.target.AddEntry("Group", written);
  }
}

TEntryVerdict XObjectKeyRule(CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value);
TEntryVerdict XObjectValueRule(CDictionaryCopy& copy, CEntryCopy& entry);

// The value passes the rules of the full key, as if the source had held it there.
void WriteOutAbbreviation(CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value) {
  if (copy.source.Has(key) || XObjectKeyRule(copy, key, value) == Skip) return;
  CEntryCopy entry{.key = key, .value = value, .role = key == "ColorSpace" ? RoleColorSpace : RoleNone};
  if (XObjectValueRule(copy, entry) == Skip) return;
  copy.target.AddEntry(
      key, entry.replacement ? entry.replacement : copy.converter.TraverseUnderKey(entry.value, entry.role));
}

// The OPI dictionary goes, with the metadata that it or one of its versions has.
void DropMetadataOfOPI(CConverter& converter, const CObjectPtr& opi) {
  converter.DropMetadata(opi["Metadata"]);
  for (const auto& [version, description] : opi.Entries()) converter.DropMetadata(description["Metadata"]);
}

// ISO 32000-1, 8.9.5.4: the alternate images go, and the metadata of each with it, unless it is drawn as well.
void DropMetadataOfAlternates(CConverter& converter, const CObjectPtr& alternates) {
  if (!alternates.IsArray()) return;
  for (const CObjectPtr& alternate : alternates.Elements()) converter.DropMetadata(alternate["Image"]["Metadata"]);
}

TEntryVerdict XObjectKeyRule(CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value) {
  if (std::ranges::count(kDroppedKeys, key) > 0) {
    if (key == "Interpolate" && value.GetBooleanValue() && (copy.role == RoleImage || copy.role == RoleSMask)) {
      ReportInterpolationTurnedOff(copy.converter);
    }
    if (key == "OPI") DropMetadataOfOPI(copy.converter, value);
    if (key == "Alternates") DropMetadataOfAlternates(copy.converter, value);
    // The file that a reference XObject stands for a page of, and the high-resolution original of an OPI proxy or an
    // alternate image, may be embedded.
    if (key == "Ref" || key == "OPI" || key == "Alternates") {
      copy.converter.GetEmbeddedFiles().ReportFilesOfRemovedHolder(value);
    }
    return Skip;
  }
  if (copy.role == RoleImage || copy.role == RoleSMask) {
    const auto* abbreviated = std::ranges::find(kInlineImageKeys, key, &CAbbreviatedKey::abbreviation);
    if (abbreviated != std::end(kInlineImageKeys)) {
      WriteOutAbbreviation(copy, abbreviated->key, value);
      return Skip;
    }
  }
  // ISO 32000-1, table 89: a stencil mask has no Mask, and the analysis allows it no soft mask either. Where content
  // draws it, their loss is reported.
  if (std::ranges::count(kMaskKeys, key) > 0 && IsStencilMask(copy)) return Skip;
  if (key == "Intent") return FindRenderingIntent(value.GetName()) ? Copy : Skip;
  if (key == "Name") return value.IsName() ? Copy : Skip;
  // A mask whose samples fall short of a size too large to pad them to cannot be kept: the image goes without it, as
  // some readers draw it, where others refuse the page (PDF/A-1 makes a stencil mask of a soft mask, or none).
  if ((key == "Mask" || (key == "SMask" && !copy.converter.IsPDFA1())) && value.IsStream()) {
    if (const std::optional<ZEB::CError> fault = FindUnpaddableSamples(copy.converter, value)) {
      copy.converter.AddMessage({TEventKind::Corrupt}, ZEB::GetBoundedMessage(*fault));
      return Skip;
    }
  }
  // As in a graphics state, some writers say /None, and a null, as a reference to an object that the file lacks, is no
  // entry at all (ISO 32000-1, 7.3.7). A soft mask is an image (ISO 32000-1, table 89), and readers pass over any other
  // value, which PDF/A-1 reports as it removes it, another name as well.
  if (key == "SMask" &&
      (value.IsNull() || value.EqualsName("None") || (!value.IsStream() && !copy.converter.IsPDFA1()))) {
    return Skip;
  }
  if (key == "SMask" && !copy.converter.IsPDFA1() && LeadsBackTo(value, copy.GetObjectOrSource().GetObjNumber())) {
    WriteMaskWithoutCycle(copy, value);
    return Skip;
  }
  if (key == "Mask" && copy.role == RoleSMask && LeadsBackTo(value, copy.GetObjectOrSource().GetObjNumber())) {
    // A soft mask that is drawn as an image as well is masked by its stencil there. The copy of a stencil mask leaves
    // out its own masks, so that no cycle closes through it.
    if (value.IsStream() && CImage(value).IsImageMask()) {
      copy.target.AddEntry("Mask", copy.converter.TraverseUnderKey(value, RoleImage));
    }
    return Skip;
  }
  // Nor are the masks of any other soft mask applied: of its Mask only a stencil mask is kept, for the same image drawn
  // as one, and copied as a stencil mask; another image, which the analysis refuses there, is left out, as its SMask.
  if (key == "Mask" && copy.role == RoleSMask && value.IsStream()) {
    if (CImage(value).IsImageMask()) copy.target.AddEntry("Mask", copy.converter.TraverseUnderKey(value, RoleImage));
    return Skip;
  }
  if (key == "SMask" && copy.role == RoleSMask) return Skip;
  // ISO 32000-1, 8.10.3: a group names its subtype. Readers draw the form as one of no group where it does not, or
  // where the group is no dictionary.
  if (key == "Group" && !value["S"].IsName()) {
    if (copy.converter.GetCopyState().inLuminosityMask) WriteLuminosityGroup(copy, value);
    return Skip;
  }
  // Readers draw an image whatever these entries say, and pass over one of another kind than its key takes, such as an
  // ID that is no string or an OC that is no dictionary.
  if (copy.role == RoleImage && std::ranges::count(kPassedOverImageKeys, key) > 0 &&
      IsOfATypeReadersIgnore(GetImageXObjectKeys(), key, value)) {
    return Skip;
  }
  if ((copy.role == RoleImage || copy.role == RoleSMask) && std::ranges::count(kDamagedImageKeys, key) > 0 &&
      IsOfATypeReadersIgnore(GetImageXObjectKeys(), key, value)) {
    ReportValueOfAnotherKind(copy.converter, key, value);
    return Skip;
  }
  if (key == "Type") {
    return value.EqualsName("XObject") || !copy.source["Subtype"].EqualsAnyName({"Form", "Image"}) ? Copy : Skip;
  }
  // ISO 32000-1, table 89: JPEG 2000 data tell their own depth, and a BitsPerComponent beside them is ignored. One that
  // the table does not allow would make the file invalid (ISO 19005-2, 6.2.8), and is left out.
  if (key == "BitsPerComponent" && !IsAllowedDepth(value) && HasFilter(copy.source["Filter"], "JPXDecode")) return Skip;
  if (!copy.converter.IsPDFA1()) return Copy;

  if (key == "SMask" || key == "SMaskInData") {
    ReplaceSoftMask(copy, key, value);
    return Skip;
  }
  // ISO 32000-1, table 89: a soft mask overrides Mask, and so does the mask that was made of it.
  if (key == "Mask") return copy.target.Has("Mask") ? Skip : Copy;
  return key == "Group" && value["S"].EqualsName("Transparency") ? Skip : Copy;
}

// ISO 32000-1, table 89: a Mask stream is a stencil mask. Readers apply an image of another kind as they would a soft
// mask, so where no soft mask overrides it, its loss is reported.
TEntryVerdict CheckStencilMask(CDictionaryCopy& copy, const CObjectPtr& mask) {
  if (mask.IsStream() && CImage(mask).IsImageMask()) return Copy;
  if (mask.IsStream() && !copy.source["SMask"].IsStream()) {
    copy.converter.ReportError({TEventKind::Corrupt}, PDF_W_INCONSISTENCY,
                               {{"key1", "ImageMask"}, {"key2", "Mask of referring image"}});
  }
  return Skip;
}

// ISO 32000-1, 12.5.5: readers fit the box of an appearance, as its Matrix maps it, into the rectangle of the
// annotation. So a Matrix that then scales each axis of the mapped box, and moves it, draws the same. At PDF/A-1 a
// Matrix beyond 32,767 is scaled so, and its translation left out where it stays beyond, rather than being cut.
void FitAppearanceMatrix(CEntryCopy& entry) {
  constexpr double kLimit = Limits::kMaxRealOfPart1;
  const CTransformMatrix m = ReadMatrix(entry.value);
  const auto fitted = [](double largest) { return largest > kLimit ? kLimit / largest : 1.0; };
  const double sx = fitted(std::max(std::abs(m.a), std::abs(m.c))), sy = fitted(std::max(std::abs(m.b), std::abs(m.d)));
  const auto within = [](double number) { return number > kLimit ? kLimit : number < -kLimit ? -kLimit : number; };
  const auto moved = [](double number) { return std::abs(number) > kLimit ? 0.0 : number; };
  const CTransformMatrix written(within(m.a * sx), within(m.b * sy), within(m.c * sx), within(m.d * sy),
                                 moved(m.e * sx), moved(m.f * sy));
  if (written != m) entry.value = MakeMatrixArray(written);
}

TEntryVerdict RepairFormGeometry(CEntryCopy& entry) {
  if (entry.key == "Matrix") return RepairMatrix(entry);
  return entry.key == "BBox" ? RepairBox(entry) : Copy;
}

TEntryVerdict XObjectValueRule(CDictionaryCopy& copy, CEntryCopy& entry) {
  if (copy.role == RoleForm) {
    const TEntryVerdict verdict = RepairFormGeometry(entry);
    if (entry.key == "Matrix" && verdict == Copy) {
      if (copy.converter.IsPDFA1() && copy.converter.GetCopyState().drawnByReaders) FitAppearanceMatrix(entry);
      ReportClippedNumbers(copy, entry);
    }
    // Readers draw a form whatever its optional entries say, and pass over one of another kind than its key takes,
    // such as a FormType other than 1 or a LastModified that is no string.
    if (verdict == Copy && IsOfATypeReadersIgnore(GetFormXObjectKeys(), entry.key, entry.value)) return Skip;
    return verdict;
  }
  // The post-step makes an image of whatever is copied as one, also of a dictionary without Subtype.
  if (copy.role == RoleImage && entry.key == "Mask") {
    const CImage image(copy.object);
    if (!entry.value.IsArray()) return CheckStencilMask(copy, entry.value);
    entry.replacement = FitColorKey(entry.value, image.GetInfo());
    return entry.replacement ? Copy : Skip;
  }
  if (copy.role == RoleImage && entry.key == "Decode" && BecomesLabSpace(copy.converter, copy.source["ColorSpace"])) {
    entry.replacement = MapDecodeToLabSpace(copy.source["ColorSpace"], entry.value);
  }
  // ISO 32000-1, table 145: the space of a soft mask is DeviceGray, and is not remapped.
  if (entry.key == "ColorSpace" && IsSoftMaskCopy(copy)) entry.replacement = MakeName("DeviceGray");
  return Copy;
}

bool ReadsAsSpace(CConverter& converter, const CObjectPtr& space) {
  const CColorSpace* read = CColorSpace::Create(converter.GetInput(), space);
  return read && (read->GetBaseColorSpace() || !space[0].EqualsAnyName({"Indexed", "I"})) &&
         !CIndexedColorSpace::LacksLookup(space) && !FindPartReadersCannotMake(converter, read);
}

// ISO 32000-1, table 89: an image that is no stencil mask and holds no JPEG 2000 data has a colour space. Readers
// differ on one that lacks it, and PDF/A takes it for DeviceGray (ISO 19005-2, 6.2.4.3), the space of every soft mask
// (table 144): it gets that space, and the repair is reported. So does one whose space is a name of no device space,
// which readers draw as none; the copy of the name has reported any other than Pattern, which names no space here.
// A space that is neither a name nor an array with a family, as a number or a string, is none either. A thumbnail,
// whose space is copied as it stands, is named in its device space, as it keeps any other; an array that reads as no
// space, of an unknown family, an Indexed space over none or without its lookup, or one with a part that readers cannot
// make, is none for it too.
void GiveColorSpace(CDictionaryCopy& copy) {
  const CObjectPtr space = copy.target["ColorSpace"];
  const bool isSpace =
      space.IsName() ? FindDeviceFamily(space.GetName()) != nullptr
                     : space.IsArray() && space.GetSize() > 0 &&
                           (copy.role != RoleThumbnail || ReadsAsSpace(copy.converter, copy.source["ColorSpace"]));
  if (isSpace || HasFilter(copy.source["Filter"], "JPXDecode")) return;
  if (!space.IsName() || space.EqualsName("Pattern") || copy.role == RoleThumbnail) {
    copy.converter.ReportError({TEventKind::Corrupt}, PDF_E_INVCS);
  }
  const CObjectPtr gray = MakeName("DeviceGray");
  copy.target.AddEntry("ColorSpace", IsSoftMaskCopy(copy) || copy.role == RoleThumbnail
                                         ? gray
                                         : copy.converter.TraverseUnderKey(gray, RoleColorSpace));
}

// ISO 32000-1, 11.6.5.2: a soft mask is a gray image, and a stencil mask given as one is none. Readers that take it
// for a stencil let the image through where it would paint, which the gray samples of the copy keep.
void WriteStencilAsSoftMask(CDictionaryCopy& copy) {
  ReportStencilMaskOfAnotherDepth(copy.converter, copy.source);
  copy.target.DeleteEntry("ImageMask");
  copy.target.AddEntry("BitsPerComponent", MakeInteger(1));
  const CObjectPtr decode = CImage(copy.source).GetDecode();
  if (decode.IsArray() && decode[0].GetRealValue() > decode[1].GetRealValue()) {
    copy.target.DeleteEntry("Decode");
  } else {
    copy.target.AddEntry("Decode", MakeArray({MakeInteger(1), MakeInteger(0)}));
  }
}

// An image or a soft mask that lacks its depth takes the one at which readers that draw it read it, before anything
// reads its samples (its colour key, its Matte, its recoding).
void CompleteDepth(CDictionaryCopy& copy) {
  if (copy.role != RoleImage && copy.role != RoleSMask) return;
  if (IsStencilMask(copy)) TakeStencilDepth(copy.source);
  if (const std::optional<int> depth = ReportUnusableDepth(copy.converter, CImage(copy.source))) {
    copy.source.AddEntry("BitsPerComponent", MakeInteger(*depth));
    // Padded as any short samples are.
    const CObjectPtr image = copy.GetObjectOrSource();
    if (image.IsStream() && CountBytes(image.GetDecodedStream()).value_or(0) < CImage(copy.source).GetDataSize()) {
      copy.converter.GetImages().NoteShortOfTakenDepth(image.GetObjNumber());
    }
  }
}

void XObjectPostStep(CDictionaryCopy& copy) {
  if (copy.role == RoleXObject) return;
  // What is drawn as a form or an image here is one, whatever its Subtype says: readers draw an appearance stream of
  // another Subtype as a form, as the copy does, and the output must say so.
  const std::string_view subtype = copy.role == RoleForm ? "Form" : "Image";
  if (!copy.target["Subtype"].EqualsName(subtype)) copy.target.AddEntry("Subtype", MakeName(subtype));
  if (IsStencilMask(copy)) {
    copy.target.DeleteEntry("ColorSpace");
    copy.target.AddEntry("BitsPerComponent", MakeInteger(1));
  } else if (copy.role == RoleImage || copy.role == RoleSMask) {
    if (copy.role == RoleSMask && CImage(copy.source).IsImageMask()) WriteStencilAsSoftMask(copy);
    GiveColorSpace(copy);
  }
}

TEntryVerdict ThumbnailKeyRule(CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value) {
  if (std::ranges::count(kThumbnailKeys, key) == 0) {
    // Such as the files associated with the thumbnail.
    copy.converter.GetEmbeddedFiles().ReportFilesOfRemovedHolder(value);
    return Skip;
  }
  if (key == "Decode" && IsOfATypeReadersIgnore(GetImageXObjectKeys(), key, value)) {
    ReportValueOfAnotherKind(copy.converter, key, value);
    return Skip;
  }
  return Copy;
}

// The components of an ICCBased space: its N, or, where N gives no device space, as a profile stream without N does,
// the components of the profile itself, which readers take then and which the analysis of the input read.
int CountProfileComponents(const CConverter& converter, const CObjectPtr& profile, const CObjectPtr& sourceProfile) {
  const int declared = profile["N"].GetIntegerValue();
  if (FindDeviceFamilyWith(declared)) return declared;
  const TObjectMarks marks = converter.GetAnalysis().marks.Get(sourceProfile.GetObjNumber());
  if (!marks.Has(TObjectMark::ProfileComponentMismatch)) return declared;
  return static_cast<int>((marks & TObjectMark::ProfileComponents).GetBits());
}

// Empty unless the space is an ICCBased one with the components of a device space, or a device space by the short name
// that only inline images may give it (ISO 32000-1, 8.9.7). The source space is the input's, which the analysis read.
CObjectPtr GetDeviceEquivalent(const CConverter& converter, const CObjectPtr& space, const CObjectPtr& sourceSpace) {
  if (space.IsName()) {
    const CDeviceFamily* device = FindDeviceFamily(space.GetName());
    return device && !space.EqualsName(device->name) ? MakeName(device->name) : nullptr;
  }
  if (!space.IsArray() || !space[0].EqualsName("ICCBased")) return {};
  const CDeviceFamily* device = FindDeviceFamilyWith(CountProfileComponents(converter, space[1], sourceSpace[1]));
  return device ? MakeName(device->name) : nullptr;
}

// A space that the post-step would make a device space is written as that space at once, so that no copy of its
// profile stream is made that nothing refers to, and that content which draws in the same space converts it itself.
TEntryVerdict ThumbnailValueRule(CDictionaryCopy& copy, CEntryCopy& entry) {
  if (entry.key != "ColorSpace") return Copy;
  const CObjectPtr space = entry.value.Resolve();
  if (space.IsArray() && space[0].EqualsName("ICCBased")) {
    entry.replacement = GetDeviceEquivalent(copy.converter, space, space);
  } else if (space.IsArray() && space[0].EqualsAnyName({"Indexed", "I"}) && space[1].IsArray() &&
             space[1][0].EqualsName("ICCBased")) {
    if (const CObjectPtr base = GetDeviceEquivalent(copy.converter, space[1], space[1])) {
      entry.replacement = MakeArray({MakeName("Indexed"), base, copy.converter.TraverseUnderKey(space[2], RoleNone),
                                     copy.converter.TraverseUnderKey(space[3], RoleNone)});
    }
  }
  return Copy;
}

// ISO 32000-1, 12.3.4: a thumbnail is in a device space, or in an Indexed space over one.
void ThumbnailPostStep(CDictionaryCopy& copy) {
  if (const CObjectPtr subtype = copy.source["Subtype"]; subtype && !subtype.EqualsName("Image")) {
    copy.target.AddEntry("Subtype", MakeName("Image"));
  }
  const CObjectPtr space = copy.target["ColorSpace"];
  const CObjectPtr sourceSpace = copy.source["ColorSpace"];
  if (const CObjectPtr device = GetDeviceEquivalent(copy.converter, space, sourceSpace)) {
    copy.target.AddEntry("ColorSpace", device);
  } else if (space.IsArray() && space[0].EqualsAnyName({"Indexed", "I"})) {
    if (const CObjectPtr base = GetDeviceEquivalent(copy.converter, space[1], sourceSpace[1]);
        base || !space[0].EqualsName("Indexed")) {
      copy.target.AddEntry("ColorSpace", MakeArray({MakeName("Indexed"), base ? base : space[1], space[2], space[3]}));
    }
  }
  GiveColorSpace(copy);
}

}  // namespace

TEntryVerdict RepairMatrix(CEntryCopy& entry) {
  constexpr int kMatrixSize = 6;
  if (!entry.value.IsArray()) return Skip;
  if (CObjectPtr whole = CompleteNumberArray(entry.value, kMatrixSize)) entry.value = std::move(whole);
  return Copy;
}

void ReportClippedNumbers(CDictionaryCopy& copy, const CEntryCopy& entry) {
  // Only the numbers of such an array are cut: at PDF/A-1 beyond the integers, later beyond the reals. A real beyond
  // the limit of PDF/A-1 becomes the integer of its whole part, which moves what a form draws by the fraction, times
  // the scale of the content that draws it.
  if (entry.role != RoleNumberArray || !entry.value.IsArray()) return;
  const TNumberLimits limits = copy.converter.IsPDFA1() ? TNumberLimits::PdfA1 : TNumberLimits::General;
  const auto losesFraction = [limits](double value) {
    return limits == TNumberLimits::PdfA1 && !IsWithinLimits(value, limits) && value != std::trunc(value);
  };
  if (std::ranges::any_of(entry.value.Elements(), [&](const CObjectPtr& number) {
        return number.IsNumber() &&
               (IsCutInCopy(number.GetRealValue(), limits) || losesFraction(number.GetRealValue()));
      })) {
    // What is drawn nowhere, such as a form of the default resources of the interactive form, shows no change; the
    // clip is said once a page or an appearance reaches the same object, as a quiet loss of transparency is.
    if (copy.converter.GetCopyState().drawnNowhere) {
      copy.converter.ReportTransparencyLoss(PDF_M_PDFA_EVNT_CLIP);
    } else {
      copy.converter.ReportEvent(PDF_M_PDFA_EVNT_CLIP);
    }
  }
}

TEntryVerdict RepairBox(CEntryCopy& entry) {
  constexpr int kBoxSize = 4;
  if (CObjectPtr whole = CompleteNumberArray(entry.value, kBoxSize)) entry.value = std::move(whole);
  return Copy;
}

const CDictionaryRules kXObjectRules = {
    .preStep = CompleteDepth, .keyRule = XObjectKeyRule, .valueRule = XObjectValueRule, .postStep = XObjectPostStep};
const CDictionaryRules kThumbnailRules = {
    .keyRule = ThumbnailKeyRule, .valueRule = ThumbnailValueRule, .postStep = ThumbnailPostStep};

}  // namespace PDF
