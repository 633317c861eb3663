// SPDX-License-Identifier: Apache-2.0
// The conversion of a page.

#include <algorithm>

#include "base/walk_guards.h"
#include "converter/attachments.h"
#include "converter/color/color_converter.h"
#include "converter/converter.h"
#include "converter/embedded_files.h"
#include "converter/images/image_samples.h"
#include "converter/objects/content_streams.h"
#include "converter/objects/holder_entries.h"
#include "converter/objects/page_boxes.h"
#include "converter/rules/role_rules.h"
#include "pdf/content/traversal/transparency.h"
#include "pdf/objects/conversions.h"

namespace PDF {
namespace {

constexpr std::string_view kInheritedGeometry[] = {"CropBox", "MediaBox", "Rotate"};
// Written by a step of their own, or forbidden. Kids and Count, which a damaged page may have, would make the copy a
// node of the page tree.
constexpr std::string_view kSkippedKeys[] = {"Contents", "CropBox",   "MediaBox", "Parent", "Resources", "Rotate",
                                             "Type",     "PresSteps", "B",        "Kids",   "Count"};
constexpr std::string_view kTabOrders[] = {"R", "C", "S"};

// ISO 32000-1, table 30: a page box is a rectangle and Rotate a number. Readers pass over a value of another kind, a
// stream or a dictionary, and show the page as they would without it; so does the copy.
bool IsOfItsKind(std::string_view key, const CObjectPtr& value) {
  return key == "Rotate" ? value.IsNumber() : value.IsArray();
}

// Readers show the page where its CropBox meets its MediaBox (ISO 32000-1, 14.11.2), so a MediaBox past the limit
// around a CropBox within it is cut around that CropBox: the page shows what it showed, less at most the tenth that
// the CropBox itself loses. Nothing to cut, or a CropBox too large itself, gives the MediaBox unchanged.
CObjectPtr FitMediaBoxToCropBox(const CObjectPtr& media, const CObjectPtr& crop) {
  const std::optional<CRect> mediaBox = ReadPageBox(media);
  const std::optional<CRect> cropBox = ReadPageBox(crop);
  if (!mediaBox || !cropBox) return media;
  CRect box = *mediaBox;
  const CRect& shown = *cropBox;
  const auto fit = [&](double& start, double& end, double shownStart, double shownEnd) {
    if (end - start <= kSafePageExtent) return true;
    shownStart = std::max(shownStart, start);
    shownEnd = std::min(shownEnd, end);
    if (shownEnd <= shownStart || shownEnd - shownStart > kMaxPageExtent) return false;
    start = std::max(start, std::min(shownStart, end - kSafePageExtent));
    end = std::min(end, start + kSafePageExtent);
    return true;
  };
  if (!fit(box.x1, box.x2, shown.x1, shown.x2) || !fit(box.y1, box.y2, shown.y1, shown.y2)) return media;
  return MakeRectArray(box);
}

// ISO 32000-1, 14.11.2: readers take a box past the MediaBox as its intersection with it, so a box past the size limit
// is written as that intersection, which shows and marks what it did. A box within the limit is left as it is.
CObjectPtr ClipBoxToMediaBox(const CObjectPtr& box, const CObjectPtr& media) {
  const std::optional<CRect> read = ReadPageBox(box);
  const std::optional<CRect> mediaBox = ReadPageBox(media);
  if (!read || !mediaBox) return box;
  CRect clipped = *read;
  if (clipped.GetWidth() <= kSafePageExtent && clipped.GetHeight() <= kSafePageExtent) return box;
  const CRect& bounds = *mediaBox;
  const double x1 = std::max(clipped.x1, bounds.x1);
  const double y1 = std::max(clipped.y1, bounds.y1);
  const double x2 = std::min(clipped.x2, bounds.x2);
  const double y2 = std::min(clipped.y2, bounds.y2);
  // A box that does not meet the MediaBox has no intersection, and a rectangle of its far corners would be none.
  return x2 > x1 && y2 > y1 ? MakeRectArray({x1, y1, x2, y2}) : box;
}

// Readers show the page where its CropBox meets its MediaBox. The copy cuts a box at the limit of the numbers that its
// corners may take (at PDF/A-1 the integers), so where that area passes them the page shows less, and that is reported
// as the clip of a number is. An area that is past the size limit once cut is reported as its box is reduced, and one
// wholly beyond the limit as its MediaBox is lost. An area past the size limit only before the cut, such as
// [2147483000 0 3000000000 400] at PDF/A-1, has no box reduced after it, and is reported here as the oversized box
// that it was.
void ReportShownAreaCutAtTheLimits(CConverter& converter, const CObjectPtr& media, const CObjectPtr& crop) {
  const std::optional<CRect> mediaBox = ReadPageBox(media);
  if (!mediaBox) return;
  const CRect cropBox = ReadPageBox(crop).value_or(*mediaBox);
  const CCornerRange corners = GetPageBoxCorners(converter.IsPDFA1());
  const double x1 = std::max(mediaBox->x1, cropBox.x1), x2 = std::min(mediaBox->x2, cropBox.x2);
  const double y1 = std::max(mediaBox->y1, cropBox.y1), y2 = std::min(mediaBox->y2, cropBox.y2);
  const auto cut = [&](double value) { return corners.Clamp(value); };
  if (x2 <= x1 || y2 <= y1 || cut(x2) - cut(x1) > kMaxPageExtent || cut(y2) - cut(y1) > kMaxPageExtent) return;
  const bool isWithin = corners.Holds(x1) && corners.Holds(y1) && corners.Holds(x2) && corners.Holds(y2);
  const bool keepsArea = x1 < corners.max && y1 < corners.max && x2 > corners.min && y2 > corners.min;
  if (isWithin || !keepsArea) return;
  const bool isOversized = x2 - x1 > kMaxPageExtent || y2 - y1 > kMaxPageExtent;
  converter.ReportEvent(isOversized ? PDF_M_PDFA_EVNT_PAGEBOUNDSMAX : PDF_M_PDFA_EVNT_CLIP);
}

bool IsPageBox(std::string_view key) { return GetChildRole(RolePage, key) == RolePageBox; }

bool KeepsStructParents(CConverter& converter, const CPage& page, const CObjectPtr& key) {
  if (converter.GetAnalysis().structureRemoved || !key.IsInteger()) return false;
  const CObjectPtr entry = converter.GetInput().GetStructParentTree(key.GetIntegerValue());
  return (entry.IsArray() || entry.IsDictionary()) && !converter.HasObjectMark(page, TObjectMark::StructParentsUnused);
}

// ISO 32000-1, 12.3.4 and table 89: a thumbnail without its size in integers or of a depth of no samples draws
// nothing, and one whose samples fall short of its size draws what it does not hold. Readers make a thumbnail of their
// own of such a page.
bool IsThumbnailUndrawable(const CConverter& converter, const CObjectPtr& thumbnail) {
  return !thumbnail["Width"].IsInteger() || !thumbnail["Height"].IsInteger() || FindUnusableDepth(thumbnail) ||
         converter.HasObjectMark(thumbnail, TObjectMark::ImageDataShort);
}

bool IsDropped(CConverter& converter, const CPage& page, std::string_view key, const CObjectPtr& value) {
  // A tab order given as a string is read for the name it spells, and additional actions of any type are reported
  // removed, as the catalog's are.
  if (key != "Tabs" && key != "AA" && !HasTypeOfItsKey(GetPageKeys(), key, value)) return true;
  if (key.starts_with("StructParent")) return !KeepsStructParents(converter, page, value);
  if (key == "Thumb") return IsThumbnailUndrawable(converter, value);
  return std::ranges::count(kSkippedKeys, key) != 0;
}

// ISO 32000-1, 8.10.3: readers draw a page whose group names no subtype as one of no group, and so does the output,
// as a copy without the S that table 96 requires would not conform.
void CopyGroup(CConverter& converter, const CObjectPtr& target, const CObjectPtr& group) {
  if (!converter.IsPDFA1() && group["S"].IsName()) {
    CopyEntry(converter, target, "Group", group, RoleGroupAttributes);
  }
}

// ISO 32000-1, 12.5.2, table 164: an annotation names its type by a Subtype that is a name. A dictionary of a page's
// Annots without one is no annotation, which the pages leave out; what it holds, its text or an appearance that a
// reader may still draw, is lost with it, and said to be.
void ReportNonAnnotation(CConverter& converter, const CObjectPtr& dictionary) {
  const CObjectPtr subtype = dictionary["Subtype"];
  if (!subtype || subtype.IsNull()) {
    converter.ReportError({TEventKind::Corrupt}, PDF_E_KEYREQ, {{"key", "Subtype"}});
  } else if (!subtype.IsName()) {
    converter.ReportError({TEventKind::Corrupt}, PDF_E_VALTYPE, {{"key", "Subtype"}, {"type", "name"}});
  }
}

void CopyAnnotations(CConverter& converter, const CObjectPtr& target, const CObjectPtr& annotations) {
  if (!annotations.IsArray()) return;
  const CObjectPtr copy = converter.TraverseUnderKey(annotations.Resolve(), RoleAnnot);
  if (copy.GetSize() == 0) return;
  // An indirect array stays indirect, as a copy of its own: Fields may name the same array, whose copy leaves out the
  // signed widgets that this one flattens.
  target.AddEntry("Annots", annotations.IsIndirect() ? converter.GetOutputFile().CreateIndirectObject(copy) : copy);
}

// ISO 32000-1, table 30: the tab order is a name, R, C or S. Some writers give that letter as a string, which is taken
// as the name it spells; any other value that is no name is left out.
void CopyTabOrder(CConverter& converter, const CObjectPtr& target, const CObjectPtr& order) {
  const CObjectPtr value = order.Resolve();
  if (value.IsName()) return CopyEntry(converter, target, "Tabs", value, GetChildRole(RolePage, "Tabs"));
  if (!value.IsString()) return;
  const CString letter = value.GetStringValue();
  if (std::ranges::count(kTabOrders, std::string_view(letter))) target.AddEntry("Tabs", MakeName(letter));
}

// The page tree is built anew, so the nodes between the root and the page, and their metadata, have no copy. The climb
// ends at a node that an earlier page's climb passed, as all above it were passed then too; so a tree thousands of
// levels deep is climbed once, not once for each page.
void DropMetadataOfNodes(CConverter& converter, const CObjectPtr& page, const CObjectPtr& root) {
  std::unordered_set<CObjectPtr>& passed = converter.GetCopyProgress().nodesAboveCopiedPages;
  for (CObjectPtr node = page["Parent"];
       node.IsDictionary() && node.GetObjNumber() != root.GetObjNumber() && passed.insert(node).second;
       node = node["Parent"]) {
    converter.DropMetadata(node["Metadata"]);
  }
}

void CopyPageEntry(CConverter& converter, const CObjectPtr& target, std::string_view key, const CObjectPtr& value) {
  if (IsPageBox(key) && !IsOfItsKind(key, value)) return;
  if (key == "AA") {
    converter.ReportEvent(PDF_M_PDFA_EVNT_AAREMOVED);
    converter.GetEmbeddedFiles().ReportFilesOfRemovedHolder(value);
  } else if (key == "Metadata") {
    if (const CObjectPtr metadata = converter.ConvertMetadata(value)) target.AddEntry(key, metadata);
  } else if (key == "Group") {
    CopyGroup(converter, target, value);
  } else if (key == "AF") {
    CopyAssociatedFiles(converter, target, value);
  } else if (key == "Annots") {
    CopyAnnotations(converter, target, value);
  } else if (key == "Tabs") {
    CopyTabOrder(converter, target, value);
  } else {
    CopyEntry(converter, target, key, value, GetChildRole(RolePage, key));
  }
}

void CopyBeads(CConverter& converter, const CObjectPtr& target, const CObjectPtr& beads) {
  if (!beads.IsArray() || beads.GetSize() == 0) return;
  const CObjectPtr copies = MakeArray();
  for (const CObjectPtr& bead : beads.Elements()) {
    if (const CObjectPtr copy = CopyBeadChain(converter, bead)) copies.Add(copy);
  }
  target.AddEntry("B", copies);
}

// ISO 19005-2, 6.2.10: without an output intent, a page that uses transparency names its blending colour space.
void SettleTransparencyGroup(CConverter& converter, const CObjectPtr& page) {
  CObjectPtr group = page["Group"];
  const bool isTransparencyGroup = group["S"].EqualsName("Transparency");
  if (isTransparencyGroup && group.Has("CS")) return;

  const bool isKnockout = isTransparencyGroup && group["K"].GetBooleanValue();
  if (!isKnockout && !PageUsesTransparency(page)) return page.DeleteEntry("Group");
  if (!isTransparencyGroup) {
    group = MakeDictionary({{"S", MakeName("Transparency")}});
    page.AddEntry("Group", group);
  }
  if (const CObjectPtr space = converter.GetColors().GetColorSpaceSubstitute(DOC::TColorSpaceFamily::eDeviceRGB)) {
    group.AddEntry("CS", space);
  }
}

}  // namespace

bool CConverter::CopyPage(int number) {
  PrepareObjectMap();
  const CPage source(GetInput().GetPageTree()->GetPage(number));
  if (!source) return false;
  const CObjectLockGuard sourceLock(source.GetObject());
  CBTree& pages = *GetOutput().GetPageTree();
  const CObjectPtr target = pages.CreatePage(source, GetObjectStreamGroup());

  BeginPage(target, source.GetRotate());
  const CPageContextDescription where(m_contextStack, GetPageCounter());
  const ZEB::CScopedValue page(m_state.page, number);
  const ZEB::CScopedValue holder(m_state.afHolder, target);
  const ZEB::CScopedValue sourceHolder(m_state.holder, source.GetObject());
  const ZEB::CScopedValue role(m_state.role, RolePage);
  ReportDamagedObject(source.GetObject());
  const ZEB::CScopedValue pageResources(m_state.pageResources, source.GetResources());

  // A box is copied as the array that it holds, never as the object that holds it: an array that the page shares with
  // the BBox of a form or the Rect of an annotation, copied once, would give them all the copy that the first of them
  // made, cut or not.
  const CObjectPtr media =
      FitMediaBoxToCropBox(source.GetInheritedAttribute("MediaBox").Resolve(), source.GetInheritedAttribute("CropBox"));
  for (const std::string_view key : kInheritedGeometry) {
    CObjectPtr value = key == "MediaBox" ? media : source.GetInheritedAttribute(key);
    if (key == "CropBox") value = ClipBoxToMediaBox(value.Resolve(), media);
    if (IsOfItsKind(key, value)) CopyEntry(*this, target, key, value, RolePageBox);
  }
  ReportShownAreaCutAtTheLimits(*this, media, source.GetInheritedAttribute("CropBox").Resolve());
  // A MediaBox with a side wholly beyond the integers is lost, and the page shows what that box kept off it. Another
  // box lost so lies wholly outside the MediaBox, where readers show nothing of it, or around a MediaBox cut anyway.
  if (const std::optional<CRect> box = ReadPageBox(media); box && box->GetWidth() != 0 && box->GetHeight() != 0) {
    if (!target["MediaBox"]) ReportEvent(PDF_M_PDFA_EVNT_PAGEBOUNDSMAX);
  }
  ConvertPageContent(*this, source, target);
  DropMetadataOfNodes(*this, source.GetObject(), GetInput().GetCatalog()["Pages"]);
  for (const auto& [key, value] : source.Entries()) {
    // The actions of the presentation steps go with them, and so do the files that those embed.
    if (key == "PresSteps") m_embeddedFiles->ReportFilesOfRemovedHolder(value);
    if (IsDropped(*this, source, key, value)) continue;
    CopyPageEntry(*this, target, key, IsPageBox(key) ? ClipBoxToMediaBox(value.Resolve(), media) : value);
  }
  for (const CObjectPtr& element : GetInput().GetNonAnnotationsOfPage(source.GetObject()))
    ReportNonAnnotation(*this, element);
  CopyBeads(*this, target, source["B"]);
  m_attachments->Associate(number, target, GetOutput());
  StampPage(number, target);
  if (IsPDFA2OrLater() && !m_colors->GetOutputIntentFamily()) SettleTransparencyGroup(*this, target);

  pages.CopyPage(target);
  return true;
}

}  // namespace PDF
