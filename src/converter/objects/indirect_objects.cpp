// SPDX-License-Identifier: Apache-2.0
// What an indirect object becomes. Each is converted once, under the role in which it is met first.

#include <algorithm>
#include <limits>

#include "base/bytes.h"
#include "base/walk_guards.h"
#include "converter/attachments.h"
#include "converter/color/color_converter.h"
#include "converter/color/device_families.h"
#include "converter/converter.h"
#include "converter/embedded_files.h"
#include "converter/images/graphics_rules.h"
#include "converter/images/image_converter.h"
#include "converter/images/transfer_function.h"
#include "converter/objects/content_streams.h"
#include "converter/objects/form_fields.h"
#include "converter/rules/open_object.h"
#include "converter/rules/role_rules.h"
#include "pdf/content/alpha_limits.h"
#include "pdf/content/graphics_state.h"
#include "pdf/document/name_tree_entries.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/syntax/generator.h"
#include "validator/validator.h"

namespace PDF {
namespace {

// The object that holds the value. Empty if the references go round in a circle.
CObjectPtr SkipReferencesToReferences(CObjectPtr object) {
  ZEB::CVisitedSet<CObjectPtr> visited;
  for (CObjectPtr next; (next = object.GetValueObject()).IsIndirect(); object = next) {
    if (!visited.Visit(object)) return {};
  }
  return object;
}

TRole RefineXObject(const CObjectPtr& xobject) {
  const CObjectPtr subtype = xobject["Subtype"];
  if (subtype.IsNull()) return xobject.Has("BBox") ? RoleForm : xobject.Has("Width") ? RoleImage : RoleXObject;
  return subtype.EqualsName("Image") ? RoleImage : subtype.EqualsName("Form") ? RoleForm : RoleXObject;
}

bool IsDocMDPReference(const CDocument& input, const CObjectPtr& object) {
  for (const CObjectPtr& reference : input.GetCatalog()["Perms"]["DocMDP"]["Reference"].Elements()) {
    if (reference == object) return true;
  }
  return false;
}

TRole SettleRole(CConverter& converter, const CObjectPtr& object) {
  TRole role = converter.GetCopyState().role;
  if (role == RoleStructObject || (role == RoleNone && converter.HasObjectMark(object, TObjectMark::Examined))) {
    role = ClassifyObject(object);
  }
  // As its dictionary would be, and so early that the object is completed as one too.
  if ((role == RoleNone || role == RoleProperties) && CEmbeddedFileConverter::IsFileSpecification(object)) {
    return RoleFileSpec;
  }
  if (role == RolePattern) return RefinePattern(object);
  if (role == RoleXObject) return RefineXObject(object);
  if (role == RoleSigRef && converter.IsPDFA2OrLater() && IsDocMDPReference(converter.GetInput(), object)) {
    return RoleDocMDPReference;
  }
  return role;
}

CObjectPtr CreateEmptyForm(CConverter& converter) {
  const CObjectPtr form = converter.GetOutputFile().CreateIndirectObject(
      MakeDictionary({{"Type", MakeName("XObject")},
                      {"Subtype", MakeName("Form")},
                      {"FormType", MakeInteger(1)},
                      {"BBox", MakeRectArray({})},
                      {"Resources", converter.IsPDFA2OrLater() ? MakeDictionary() : nullptr}}));
  form.Encode(ZEB::AsBytes(" "));
  return form;
}

int GetProfileComponentCount(TObjectMarks marks) {
  return static_cast<int>((marks & TObjectMark::ProfileComponents).GetBits());
}

std::optional<CObjectPtr> FindProfileSubstitute(CConverter& converter, const CObjectPtr& profile) {
  using enum DOC::TColorSpaceFamily;
  const TObjectMarks marks = converter.GetAnalysis().marks.Get(profile.GetObjNumber());
  if (!marks.HasAny({TObjectMark::ProfileUnreadable, TObjectMark::ProfileVersionOrClass})) return std::nullopt;
  const int count = GetProfileComponentCount(marks);
  const bool hasSubstitute = count == 1 || count == 3 || count == 4;
  const CObjectPtr substitute =
      hasSubstitute
          ? converter.GetColors().GetProfileStream(count == 1 ? eDeviceGray : (count == 3 ? eDeviceRGB : eDeviceCMYK))
          : CObjectPtr();
  if (hasSubstitute && !substitute) return std::nullopt;
  // Neither the profile made in its place nor its absence carries the metadata of the input profile.
  converter.DropMetadata(profile["Metadata"]);
  return substitute;
}

// An XObject that is neither an image nor a form by its Subtype, nor by its BBox or Width where it has none, is drawn
// by no reader, and copied as it stands it would leave the output malformed. Only a PostScript XObject is expected to
// be such.
CObjectPtr ReplaceUnknownXObject(CConverter& converter, const CObjectPtr& xobject) {
  const CObjectPtr subtype = xobject["Subtype"];
  if (!subtype) {
    converter.ReportError({TEventKind::Corrupt}, PDF_E_KEYREQ, {{"key", "Subtype"}});
  } else if (!subtype.EqualsName("PS")) {
    const std::string found = subtype.IsName() ? std::string(subtype.GetName()) : CGenerator::ObjectToText(subtype);
    converter.ReportError({TEventKind::Corrupt}, PDF_E_VALREQ,
                          {{"key", "Subtype"}, {"v1", found}, {"v2", "Form or Image"}});
  }
  // The empty form stands for the drawing, not for what the metadata says of it.
  converter.DropMetadata(xobject["Metadata"]);
  const CObjectPtr form = CreateEmptyForm(converter);
  // ISO 19005-3, 6.8: a file that the XObject was associated with stays associated with what stands in its place, or
  // it would be associated with nothing.
  if (const CObjectPtr files = xobject["AF"];
      converter.IsPDFA3() && CEmbeddedFileConverter::ListsFileSpecifications(files)) {
    form.AddEntry("AF", converter.TraverseUnderKey(CEmbeddedFileConverter::AsFileList(files), RoleFileSpec));
  }
  return form;
}

bool IsNamedPage(CConverter& converter, const CObjectPtr& object) {
  const CObjectPtr names = converter.GetInput().GetCatalog()["Names"];
  for (const std::string_view key : {"Templates", "Pages"}) {
    for (const CObjectPtr& leaf : GetNameTreeLeaves(names[key])) {
      const CObjectPtr pairs = leaf["Names"];
      for (int index = 1; index < pairs.GetSize(); index += 2) {
        if (pairs[index].GetObjNumber() == object.GetObjNumber()) return true;
      }
    }
  }
  return false;
}

// Only the pages of the tree are converted. A page dictionary that the tree does not hold, which a named destination
// or private data may still name, would otherwise be copied as it stands, with its scripts, fonts and colours, where
// no reader shows it; wherever it is met, it gives way as it does where a page is expected. A template, which the
// names dictionary lists, is kept as it stands.
bool IsPageOutsideTheTree(CConverter& converter, const CObjectPtr& object, TRole role) {
  if (role != RolePage && !(object.IsDictionary() && object["Type"].EqualsName("Page"))) return false;
  if (converter.GetInput().GetPageTree()->GetPageNumber(object) != 0) return false;
  return role == RolePage || !IsNamedPage(converter, object);
}

// A template is copied as it stands but for its additional actions, which are removed and reported as a page's are.
// Its one copy stands for it wherever it is met, also within itself, as through the page of one of its annotations.
std::optional<CObjectPtr> CopyTemplate(CConverter& converter, const CObjectPtr& object, TRole role) {
  if (role == RolePage || object.IsStream() || !object.IsDictionary() || !object.Has("AA")) return std::nullopt;
  if (!object["Type"].EqualsName("Template") && !IsNamedPage(converter, object)) return std::nullopt;
  const auto [target, isNew] = converter.GetOutputFile().MapObject(object.GetFile(), object.GetObjNumber());
  if (!isNew) return target;
  converter.ReportEvent(PDF_M_PDFA_EVNT_AAREMOVED);
  converter.GetEmbeddedFiles().ReportFilesOfRemovedHolder(object["AA"]);
  const CObjectPtr entries = MakeDictionary();
  for (const auto& [key, value] : object.Entries()) {
    if (key != "AA") entries.AddEntry(key, value);
  }
  target.SetValueObject(converter.Copy(entries));
  return target;
}

// The pages are converted before the catalog's entries. A form entry that names an object that they have converted,
// which a graphics state without a Type may be, and that lists no fields is that object, not a form: taken as the form,
// it would be written in its place without Fields, or gather the form's entries where the pages use it.
bool IsConvertedAsAnotherKind(CConverter& converter, const CObjectPtr& object, TRole role) {
  if (role != RoleAcroForm || object["Fields"].IsArray()) return false;
  return static_cast<bool>(converter.GetOutputFile().FindMappedObject(object.GetFile(), object.GetObjNumber()));
}

// What stands for an object that is not copied itself, which may be an empty pointer.
std::optional<CObjectPtr> FindSubstitute(CConverter& converter, const CObjectPtr& object, TRole role) {
  if (IsOfAnotherKind(object, role) || IsConvertedAsAnotherKind(converter, object, role)) return CObjectPtr();
  if (role == RoleXObject && object.IsDictionary()) return ReplaceUnknownXObject(converter, object);
  if (role == RoleICCProfile) return FindProfileSubstitute(converter, object);
  if (IsPageOutsideTheTree(converter, object, role)) return CObjectPtr();
  if (const std::optional<CObjectPtr> copy = CopyTemplate(converter, object, role)) return copy;
  if (role == RoleColorSpace && object.IsStream()) return converter.Copy(MakeArray({MakeName("ICCBased"), object}));
  return std::nullopt;
}

std::unique_ptr<CContextDescription> DescribeObject(CContextStack& stack, const CObjectPtr& object, TRole role) {
  switch (role) {
    case RoleTilingPattern:
      return std::make_unique<CTilingPatternContextDescription>(stack);
    case RoleForm:
      return std::make_unique<CFormContextDescription>(stack);
    case RoleImage:
      return std::make_unique<CImageContextDescription>(stack, object, TImageRole::Image);
    case RoleSMask:
      return std::make_unique<CImageContextDescription>(stack, object, TImageRole::SoftMask);
    case RoleThumbnail:
      return std::make_unique<CImageContextDescription>(stack, object, TImageRole::Thumbnail);
    case RoleField:
      return std::make_unique<CFormFieldContextDescription>(stack);
    case RoleAnnot:
      return std::make_unique<CAnnotContextDescription>(stack, object);
    case RoleOutlines:
      return std::make_unique<CStaticContextDescription>(stack, "outlines");
    default:
      return nullptr;
  }
}

// These can form chains of any length. They need no content around them, and whoever refers to them can do without
// seeing the copy.
constexpr bool CanBeDeferred(TRole role) {
  switch (role) {
    case RoleNone:
    case RoleAction:
    case RoleAnnot:
    case RoleField:
    case RoleStructElem:
    case RoleIDTree:
    case RoleFileSpec:
    case RoleNameTreeNode:
    case RoleNumberTreeNode:
      return true;
    default:
      return false;
  }
}

void RepairProfileDictionary(TObjectMarks marks, const CObjectPtr& profile) {
  if (marks.Has(TObjectMark::ProfileComponentMismatch)) {
    profile.AddEntry("N", MakeInteger(GetProfileComponentCount(marks)));
  }
  if (marks.Has(TObjectMark::ProfileAlternateUnusable)) profile.DeleteEntry("Alternate");
}

void CompleteDictionary(CConverter& converter, const CObjectPtr& source, const CObjectPtr& target, TRole role) {
  if (role == RoleAnnot || role == RoleField) SetParentOfAdoptedKid(converter, target);
  if (role == RoleAnnot) {
    HoldWidgetForItsField(converter, source, target);
    // A field merged with its widget is converted as an annotation, and may be the parent of other fields all the same.
    if (target["Subtype"].EqualsName("Widget") && target["Kids"].IsArray()) AdoptKids(converter, source, target);
  } else if (role == RoleField) {
    AdoptKids(converter, source, target);
  } else if (role == RoleICCProfile) {
    RepairProfileDictionary(converter.GetAnalysis().marks.Get(source.GetObjNumber()), target);
  } else if (role == RoleFileSpec && converter.IsPDFA3() &&
             !converter.HasObjectMark(source, TObjectMark::AssociatedFile)) {
    // ISO 19005-3, 6.8: every embedded file is associated with something.
    converter.AddToAssociatedFiles(target);
  }
}

constexpr bool IsFontRole(TRole role) {
  return role == RoleFont || role == RoleType3Font || role == RoleFontDescriptor;
}

void DropStreamEntries(const CObjectPtr& dictionary) {
  for (const std::string_view key : {"Length", "Filter", "DecodeParms", "DL"}) dictionary.DeleteEntry(key);
}

void FillObject(CConverter& converter, const CObjectPtr& source, const CObjectPtr& target) {
  CCopyState& state = converter.GetCopyState();
  const TRole role = state.role;
  const CObjectLockGuard sourceLock(source);
  const std::unique_ptr<CContextDescription> where = DescribeObject(converter.GetContextStack(), source, role);
  converter.ReportDamagedObject(source);
  if (role == RoleOutlines && source.IsDictionary()) return CopyOutlineItem(converter, source, target);

  const ZEB::CScopedValue object(state.object, source.IsDictionary() ? source : nullptr);
  const ZEB::CScopedValue holder(state.holder, source);
  const CQuietCopyScope quietCopy(state, source);
  target.SetValueObject(converter.Copy(source.GetValueObject()).Resolve());
  if (target.IsNull()) {
    converter.GetCopyProgress().removedObjects.insert(source.GetObjNumber());
    converter.GetOutputFile().ClearMappedObject(source);
  }
  if (!target.IsDictionary()) return;

  if (IsFontRole(role) && IsFontDictionaryReadAsStream(source)) {
    DropStreamEntries(target);
  } else if (source.IsStream()) {
    target.SetStreamObject(source.GetStreamObject());
    if (role == RoleForm || role == RoleTilingPattern) {
      ConvertStreamContent(converter, source, target, role);
    } else {
      converter.GetImages().RecodeStream(source, target, role);
    }
  }
  CompleteDictionary(converter, source, target, role);
}

}  // namespace

CObjectPtr CConverter::OnIndirect(const CObjectPtr& reference) {
  const CObjectPtr object = SkipReferencesToReferences(reference);
  const auto isRemoved = [&] { return m_progress.removedObjects.contains(object.GetObjNumber()); };
  if (!object) return {};
  if (isRemoved()) {
    ReportUnsaidTransparency(object);
    return {};
  }

  const ZEB::CScopedValue role(m_state.role, SettleRole(*this, object));
  if (std::optional<CObjectPtr> substitute = FindSubstitute(*this, object, m_state.role)) return *substitute;
  if (m_state.role == RoleThumbnail && object.IsStream()) return CopyThumbnail(object);

  if (std::optional<CObjectPtr> held = HoldStructureNode(object)) return *held;

  auto [target, isNew] = IsDrawnCatalog(object)
                             ? MapDrawnCatalog(object)
                             : GetOutputFile().MapObject(object.GetFile(), object.GetObjNumber(), GetGroupFor(object));
  // A stamp of an earlier run shows the new form of its name wherever it is drawn, whatever state draws it there.
  if (!isNew && IsReplacedByStamp(object)) return target;
  if (!isNew) isNew = TakeHeldStructureNode(object, target);
  if (!isNew) ReportUnsaidTransparency(object);
  if (std::optional<CObjectPtr> copy = FindCopyForInheritedResources(object, target, isNew)) return *copy;
  if (std::optional<CObjectPtr> copy = FindCopyForStateInForce(object, target, isNew)) return *copy;
  // The copy of an image for its use as an image is split by the state in force like any other.
  bool isUseMadeNow = false;
  if (std::optional<CObjectPtr> copy = FindCopyForImageUse(object, target, isNew, isUseMadeNow)) {
    return FindCopyForDefaultSpaces(object, *copy, isUseMadeNow).value_or(*copy);
  }
  if (std::optional<CObjectPtr> copy = FindCopyForDeviceRange(object, target, isNew)) return *copy;
  if (std::optional<CObjectPtr> copy = FindCopyForDefaultSpaces(object, target, isNew)) return *copy;
  if (!isNew || target.IsLocked()) return target;
  FillNowOrLater(object, target);
  return isRemoved() ? nullptr : target;
}

namespace {

// What holds the names that `source`, in this role, takes from the content that draws or sets it: a form, pattern or
// Type 3 font itself, and a graphics state or soft mask the group of its mask. None where that has resources.
CObjectPtr FindNameHolder(const CObjectPtr& source, TRole role, TKeepTransparency softMasks) {
  CObjectPtr holder;
  if ((role == RoleForm || role == RoleTilingPattern) && source.IsStream()) {
    holder = source;
  } else if (role == RoleFont && source.IsDictionary() && source["Subtype"].EqualsName("Type3")) {
    holder = source;
  } else if (softMasks == TKeepTransparency::Yes && (role == RoleExtGState || role == RoleSoftMask) &&
             source.IsDictionary()) {
    const CObjectPtr group = (role == RoleExtGState ? source["SMask"] : source)["G"];
    if (group.IsStream()) holder = group;
  }
  return holder && !HasOwnResources(holder) ? holder : CObjectPtr();
}

}  // namespace

// A form, pattern or Type 3 font without resources of its own names what the content that draws it holds, and so does
// a graphics state whose soft mask is such a form, through all that sets it. Drawn or set where its names mean other
// things, it needs a copy for each meaning.
std::optional<CObjectPtr> CConverter::FindCopyForInheritedResources(const CObjectPtr& source, const CObjectPtr& mapped,
                                                                    bool isNew) {
  const CObjectPtr holder =
      FindNameHolder(source, m_state.role, IsPDFA1() ? TKeepTransparency::No : TKeepTransparency::Yes);
  if (!holder) return std::nullopt;
  const CObjectPtr resources = FindContentResources(*this, holder);
  const auto [known, isFirst] = m_progress.inheritingCopies.try_emplace(source.GetObjNumber());
  CCopyProgress::CInheritingCopies& copies = known->second;
  if (isFirst) copies.names = ReadContentNames(holder);
  const int placeKind = GetPlaceKindInForce();
  const size_t key = HashResources(resources, copies.names);
  const bool isFirstCopy = isNew || copies.byResources.empty();
  CFormCopies* sameResources = nullptr;
  for (auto [earlier, end] = copies.byResources.equal_range(key); earlier != end && !sameResources; ++earlier) {
    if (SameResources(earlier->second.resources, resources, copies.names)) sameResources = &earlier->second.copies;
  }
  if (!sameResources)
    sameResources = &copies.byResources.emplace(key, CCopyProgress::CCopiesForResources{resources, {}})->second.copies;
  if (isFirstCopy) {
    sameResources->Add(placeKind, mapped.GetObjNumber());
    return std::nullopt;
  }
  if (const int number = sameResources->Find(placeKind, m_state.graphicsState, m_progress.inheritedStyles)) {
    return number == mapped.GetObjNumber() ? mapped : GetOutputFile().GetObject(number);
  }
  const CObjectPtr copy = GetOutputFile().CreateIndirectObject(MakeDictionary());
  sameResources->Add(placeKind, copy.GetObjNumber());
  FillNowOrLater(source, copy);
  return copy;
}

namespace {

constexpr int kOpaque = 0;
// A copy that no content draws, such as an appearance, is drawn by readers in the state that content starts with. It
// selects the gray of that state itself, which a place that draws the form in its own colours must not take over; and
// a copy made where content draws it leaves that selection to the place, so readers may not draw it.
constexpr int kDrawnByReaders = -1;
// The group of a luminosity mask may be given a space that no other place of the form needs, and that a copy made for
// another place may lack (the group rules), so such a mask has copies of its own.
constexpr int kLuminosityGroup = std::numeric_limits<int>::min();
// Set apart from the kinds above, the places inside a glyph procedure where recognised text could be drawn.
constexpr int kInGlyph = 1 << 16;
// And apart from all these, the places under each transfer function, which the kind counts in steps of this.
constexpr int kUnderTransfer = 1 << 17;
// Each transfer function multiplies the copies of the forms and images drawn under it, so only so many of them have
// copies of their own; those beyond the last share its copies, and their places show its samples. The removal of each
// transfer function is reported as a visual difference all the same.
constexpr int kMaxTransferCopies = 16;

// How the content of a form sees through the state that it inherits, as a PDF/A-1 copy of it decides it on each side:
// opaque, seen through or unseen.
int ClassifyAlpha(const CGraphicsState& state) {
  int kind = state.blendMode == TBlendMode::Normal ? kOpaque : 1;
  for (const TPaintSide side : {TPaintSide::Stroke, TPaintSide::Fill}) {
    const double alpha = state.GetPaint(side).alpha;
    kind = kind * 3 + (alpha < kInvisibleAlpha ? 2 : alpha < kSeeThroughAlpha ? 1 : 0);
  }
  return kind;
}

}  // namespace

// Places of one kind may share a copy of a form. A copy drawn where colours are ignored, as in an uncoloured glyph or
// tiling pattern, leaves its colour operators out, so a place that paints in them needs another.
int CConverter::GetPlaceKindInForce() {
  if (m_state.role != RoleForm) return kOpaque;
  if (m_state.inLuminosityMask) return kLuminosityGroup;
  if (!m_state.graphicsState || m_state.drawnByReaders) return kDrawnByReaders;
  const int alpha = IsPDFA1() ? ClassifyAlpha(*m_state.graphicsState) : kOpaque;
  int kind = m_state.graphicsState->uncolored ? kDrawnByReaders - 1 - alpha : alpha;
  if (const int transfer = IndexTransferInForce()) kind += (kind < 0 ? -transfer : transfer) * kUnderTransfer;
  // A glyph procedure runs inside the text object that shows its glyph, and text objects do not nest (ISO 32000-1,
  // 9.4.1): a copy made elsewhere may hold the text layer of the images that it draws, which has no place there.
  if (!HasEngine() || m_state.openGlyphs.GetCount() == 0) return kind;
  return kind < 0 ? kind - kInGlyph : kind + kInGlyph;
}

// 0 where no transfer function is in force, otherwise a number that stands for the one in force, at most the last of
// those that have copies of their own.
int CConverter::IndexTransferInForce() {
  const CObjectPtr transfer = m_state.graphicsState ? FindTransferInForce(*m_state.graphicsState) : CObjectPtr();
  if (!transfer) return 0;
  std::vector<CObjectPtr>& known = m_progress.transfersInForce;
  const auto same =
      std::ranges::find_if(known, [&](const CObjectPtr& other) { return CValidator::SameObjects(other, transfer); });
  if (same != known.end()) return static_cast<int>(same - known.begin()) + 1;
  if (std::ssize(known) == kMaxTransferCopies) return kMaxTransferCopies;
  known.push_back(transfer);
  return static_cast<int>(known.size());
}

// A PDF/A-1 output has no transparency, so a form's copy paints, hatches or leaves out what the place that draws it
// asks for; and a copy may have taken over the style of that place. Drawn where another transparency or style is in
// force, or where readers draw it, the form needs a copy of its own; a form without resources of its own has one for
// each resources too, above.
std::optional<CObjectPtr> CConverter::FindCopyForStateInForce(const CObjectPtr& source, const CObjectPtr& mapped,
                                                              bool isNew) {
  if (m_state.role != RoleForm || !source.IsStream() || !HasOwnResources(source)) return std::nullopt;
  const int kind = GetPlaceKindInForce();
  CFormCopies& copies = m_progress.formCopies[source.GetObjNumber()];
  if (isNew) {
    copies.Add(kind, mapped.GetObjNumber());
    return std::nullopt;
  }
  // Copied before where no content drew it.
  if (copies.IsEmpty()) copies.Add(kDrawnByReaders, mapped.GetObjNumber());
  if (const int number = copies.Find(kind, m_state.graphicsState, m_progress.inheritedStyles)) {
    return number == mapped.GetObjNumber() ? mapped : GetOutputFile().GetObject(number);
  }
  const CObjectPtr copy = GetOutputFile().CreateIndirectObject(MakeDictionary());
  copies.Add(kind, copy.GetObjNumber());
  FillNowOrLater(source, copy);
  return copy;
}

// ISO 32000-1, 11.6.5.3: readers take the samples of a soft mask as gray, whatever its space, and apply neither its
// Mask nor its SMask. An image that is a soft mask and is drawn as an image too needs a copy for each use, unless both
// are drawn alike. `isMadeNow` tells whether the copy returned was made by this call.
std::optional<CObjectPtr> CConverter::FindCopyForImageUse(const CObjectPtr& source, const CObjectPtr& mapped,
                                                          bool isNew, bool& isMadeNow) {
  const TRole role = m_state.role;
  if ((role != RoleImage && role != RoleSMask) || !source.IsStream() ||
      !HasObjectMark(source, TObjectMark::SoftMaskImage) || CImageConverter::ServesBothUses(source)) {
    return std::nullopt;
  }
  CCopyProgress::CImageUses& uses = m_progress.imageUses[source.GetObjNumber()];
  const bool isFirstUse = uses.asImage == 0 && uses.asSoftMask == 0;
  int& number = role == RoleSMask ? uses.asSoftMask : uses.asImage;
  isMadeNow = !isNew && !isFirstUse && number == 0;
  return FindCopyForUse(number, isFirstUse, source, mapped, isNew);
}

// Readers clip the outputs of a shading's function to 0 to 1 in a device space, and the copy of a shading that paints
// in the space that replaces it clips them so itself. The function may serve uses that clip fewer of them, such as a
// mesh, or none, such as the tint transform of a Lab alternate or the transfer function of a soft mask: each fit that
// changes the function has a copy of its own.
std::optional<CObjectPtr> CConverter::FindCopyForDeviceRange(const CObjectPtr& source, const CObjectPtr& mapped,
                                                             bool isNew) {
  const bool isFunction = m_state.role == RoleFunction || source.Has("FunctionType");
  const TDeviceRangeFit fit = m_state.deviceRangeFit;
  const TDeviceRangeFit most =
      isFunction ? FindDeviceRangeFitNeeded(source, TDeviceRangeFit::Every) : TDeviceRangeFit::None;
  if (most == TDeviceRangeFit::None) return std::nullopt;
  std::array<int, kDeviceRangeFits>& copies = m_progress.functionCopies[source.GetObjNumber()];
  const bool isFirstUse = std::ranges::all_of(copies, [](int number) { return number == 0; });
  const TDeviceRangeFit needed = fit == TDeviceRangeFit::Every ? most : FindDeviceRangeFitNeeded(source, fit);
  return FindCopyForUse(copies[static_cast<size_t>(needed)], isFirstUse, source, mapped, isNew);
}

// The copy for one of the uses of an object that need copies apart: `number` is that of the copy for this use, and the
// first use takes the copy that the object is mapped to.
std::optional<CObjectPtr> CConverter::FindCopyForUse(int& number, bool isFirstUse, const CObjectPtr& source,
                                                     const CObjectPtr& mapped, bool isNew) {
  if (isNew || isFirstUse) {
    number = mapped.GetObjNumber();
    return std::nullopt;
  }
  if (number != 0) return number == mapped.GetObjNumber() ? mapped : GetOutputFile().GetObject(number);
  const CObjectPtr copy = GetOutputFile().CreateIndirectObject(MakeDictionary());
  number = copy.GetObjNumber();
  FillNowOrLater(source, copy);
  return copy;
}

// ISO 32000-1, 12.3.4: a thumbnail has fewer entries than an image, and draws nothing on the page. A stream that is a
// page's thumbnail and is drawn by content, or masks an image, too gets a copy as a thumbnail apart from the copy for
// the other use, so that neither use takes over what the other leaves out or adds; pages that share a thumbnail share
// its copy.
CObjectPtr CConverter::CopyThumbnail(const CObjectPtr& source) {
  const auto [known, isFirst] = m_progress.thumbnailCopies.try_emplace(source.GetObjNumber());
  if (!isFirst) return GetOutputFile().GetObject(known->second);
  const CObjectPtr copy = GetOutputFile().CreateIndirectObject(MakeDictionary());
  known->second = copy.GetObjNumber();
  FillNowOrLater(source, copy);
  return copy;
}

// A stream that is the catalog as well is a form or an image where content or an annotation draws it. The copy of the
// catalog is no stream, so these uses map it to a copy of their own, which has the copies of a form's places as any.
bool CConverter::IsDrawnCatalog(const CObjectPtr& source) const {
  const TRole role = m_state.role;
  return (role == RoleForm || role == RoleImage || role == RoleXObject) && source.IsStream() &&
         source.GetObjNumber() == GetInput().GetCatalog().GetObjNumber();
}

CMappedObject CConverter::MapDrawnCatalog(const CObjectPtr& source) {
  auto [known, isFirst] = m_progress.drawnCatalogCopies.try_emplace(source.GetObjNumber());
  if (!isFirst) return {GetOutputFile().GetObject(known->second), false};
  const CObjectPtr copy = GetOutputFile().CreateIndirectObject(MakeDictionary());
  known->second = copy.GetObjNumber();
  return {copy, true};
}

namespace {

// Whether a colour space may be or hold a device space, which the Default spaces in force decide the copy of.
bool MayHoldDeviceSpace(const CObjectPtr& space) {
  const CObjectPtr value = space.Resolve();
  if (value.IsName()) return FindDeviceFamily(value.GetName()) != nullptr;
  return value.IsArray() && !value[0].EqualsAnyName({"CalGray", "CalRGB", "CalCMYK", "Lab", "ICCBased"});
}

bool SameDefaultSpaces(const CConverter& converter, const CObjectPtr& a, const CObjectPtr& b) {
  return std::ranges::all_of(kDeviceFamilies, [&](const CDeviceFamily& device) {
    const CObjectPtr first = FindKeptDefaultSpace(converter, a, device),
                     second = FindKeptDefaultSpace(converter, b, device);
    return first ? second && CValidator::SameObjects(first, second) : !second;
  });
}

}  // namespace

// ISO 32000-1, 8.6.5.6: a device space is the Default space that the resources in force give it, which the copy keeps,
// and is replaced where they give none, as within a shading pattern. An object that is drawn under other Default spaces
// than where it was copied needs a copy of its own. So does an image in a device space drawn under another transfer
// function, which its samples take on as PDF/A has none.
std::optional<CObjectPtr> CConverter::FindCopyForDefaultSpaces(const CObjectPtr& source, const CObjectPtr& mapped,
                                                               bool isNew) {
  const TRole role = m_state.role;
  const bool isImage = role == RoleImage && source.IsStream();
  const bool holdsSpace = (isImage && MayHoldDeviceSpace(source["ColorSpace"])) ||
                          (role == RoleShading && MayHoldDeviceSpace(source["ColorSpace"])) ||
                          (role == RoleColorSpace && source.IsArray() && MayHoldDeviceSpace(source));
  if (!holdsSpace) return std::nullopt;
  const CObjectPtr resources = m_state.inShadingPattern ? CObjectPtr() : m_state.sourceResources;
  const int transfer = isImage ? IndexTransferInForce() : 0;
  std::vector<CCopyProgress::CDefaultSpacesCopy>& copies = m_progress.defaultSpacesCopies[source.GetObjNumber()];
  // The copy that serves also as a soft mask takes no transfer function: a place under one has a copy of its own.
  const bool takesTransfer = !isImage || !GetImages().IsSoftMaskCopy(source, role);
  // The mapped copy stands for the resources in force where it is made now, or where it was made before for a use
  // that looked for no such object, which takes no transfer function. Where it does not take the one in force here, the
  // place has a copy of its own below, and a mapped copy made now is filled here, as the caller fills only the copy
  // returned.
  if (isNew || copies.empty()) {
    copies.push_back({resources, isNew && takesTransfer ? transfer : 0, mapped.GetObjNumber()});
    if (!transfer || (isNew && takesTransfer)) return std::nullopt;
    if (isNew && !mapped.IsLocked()) FillNowOrLater(source, mapped);
  }
  for (const CCopyProgress::CDefaultSpacesCopy& copy : copies) {
    if (copy.transfer != transfer || !SameDefaultSpaces(*this, copy.resources, resources)) continue;
    return copy.number == mapped.GetObjNumber() ? mapped : GetOutputFile().GetObject(copy.number);
  }
  const CObjectPtr copy = GetOutputFile().CreateIndirectObject(MakeDictionary());
  copies.push_back({resources, transfer, copy.GetObjNumber()});
  FillNowOrLater(source, copy);
  return copy;
}

TInheritedStyle CConverter::GetInheritedStyle(int number) const {
  const auto taken = m_progress.inheritedStyles.find(number);
  return taken == m_progress.inheritedStyles.end() ? TInheritedStyle::None : taken->second.parts;
}

void CConverter::FillNowOrLater(const CObjectPtr& source, const CObjectPtr& target) {
  // The lock keeps the target from being written, along with an object that refers to it, before it is complete.
  target.Load();
  const auto fill = [this, source, target](bool flush) {
    {
      const ZEB::CScopeExit unlock([&target] { target.Unlock(); });
      FillObject(*this, source, target);
    }
    if (flush) target.Flush();
  };

  if (!CanBeDeferred(m_state.role)) return fill(GetFlushAfterCopy());
  if (!IsTooDeep()) return RunOrDefer([&] { fill(GetFlushAfterCopy()); });

  // By then the content that draws the object is gone, and whatever refers to it may have been written.
  CCopyState state = m_state;
  state.graphicsState = nullptr;
  state.sourceContext = nullptr;
  RunOrDefer([this, fill, state] {
    const ZEB::CScopedValue scopedState(m_state, state);
    fill(/*flush=*/true);
  });
}

// Copied where it is met, an element would take its parents and the whole tree with it as plain objects, without the
// rules that keep the tree sound and complete its role map, and the tree would find them copied already.
std::optional<CObjectPtr> CConverter::HoldStructureNode(const CObjectPtr& source) {
  if (m_progress.structureTreeReached || m_analysis.structureRemoved || source.IsStream()) return std::nullopt;
  const CObjectPtr type = source.IsDictionary() ? source["Type"] : CObjectPtr();
  const bool isRoot = type.EqualsName("StructTreeRoot");
  if (!isRoot && !type.EqualsName("StructElem")) return std::nullopt;
  const auto [target, isNew] =
      isRoot ? GetOutputFile().MapObject(source.GetFile(), source.GetObjNumber(), GetGroupFor(source))
             : MapElementToOutput(*this, source);
  if (isNew) {
    target.Load();
    m_progress.heldStructureNodes.emplace(source.GetObjNumber(), source);
  }
  return target;
}

bool CConverter::TakeHeldStructureNode(const CObjectPtr& source, const CObjectPtr& target) {
  if (!source.IsIndirect() || m_progress.heldStructureNodes.erase(source.GetObjNumber()) == 0) return false;
  target.Unlock();
  return true;
}

void CConverter::FillHeldStructureNodes() {
  const auto held = std::exchange(m_progress.heldStructureNodes, {});
  for (const auto& [number, source] : held) {
    const CObjectPtr target = GetOutputFile().FindMappedObject(source.GetFile(), number);
    target.Unlock();
    const ZEB::CScopedValue role(m_state.role, RoleNone);
    FillNowOrLater(source, target);
  }
}

void CConverter::AddToAssociatedFiles(const CObjectPtr& fileSpec) { AppendAssociatedFile(m_state.afHolder, fileSpec); }

}  // namespace PDF
