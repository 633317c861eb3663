// SPDX-License-Identifier: Apache-2.0
// What an array becomes, by its role.

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "base/checked_size.h"
#include "base/format.h"
#include "converter/color/color_converter.h"
#include "converter/converter.h"
#include "converter/embedded_files.h"
#include "converter/objects/page_boxes.h"
#include "pdf/document/page.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/inherited_value.h"

namespace PDF {
namespace {

struct CDestinationKind {
  std::string_view name;
  int parameterCount;
};

// ISO 32000-1, 12.3.2.2.
constexpr CDestinationKind kDestinationKinds[] = {{"XYZ", 3},  {"Fit", 0},  {"FitH", 1},  {"FitV", 1},
                                                  {"FitR", 4}, {"FitB", 0}, {"FitBH", 1}, {"FitBV", 1}};

// A signed signature field, or a widget of one, whether the widget is the field itself or one of its kids: FT and V are
// inherited (ISO 32000-1, 12.7.3.1). Its signature would no longer cover the file that the output is.
bool IsSignedSignature(const CObjectPtr& element, TRole role) {
  if (role != RoleField && !element["Subtype"].EqualsName("Widget")) return false;
  return GetInheritedFieldValue(element, "FT").EqualsName("Sig") && GetInheritedFieldValue(element, "V").IsDictionary();
}

CObjectPtr ConvertAnnotationsOrFields(CConverter& converter, const CObjectPtr& array, TRole role) {
  const bool keepsSignedWidgets = role == RoleAnnot && converter.GetSettings().flattenSignatures;
  const CObjectPtr result = MakeArray();
  for (const CObjectPtr& element : array.Elements()) {
    // ISO 32000-1, 12.5.2 and 12.7.3: annotations and fields are dictionaries. Some readers pass over a stream listed
    // among them and others draw it, and its copy as one would hold annotation entries, such as F, that a stream must
    // not have. It is left out, and where it names its type, and so is taken for an annotation, that is said: one
    // without is reported with the page's other entries that are no annotation.
    if (!element.IsDictionary()) continue;
    if (element.IsStream()) {
      if (role == RoleAnnot && element["Subtype"].IsName()) {
        converter.ReportError({TEventKind::Corrupt}, PDF_E_VALNTYPE, {{"key", "Annots"}, {"type", "stream"}});
      }
      continue;
    }
    if (IsSignedSignature(element, role)) {
      if (role == RoleAnnot) converter.ReportUnlistedSignature(element);
      if (!keepsSignedWidgets) continue;
    }
    // The copy is not looked at: it may be unfinished, or written and gone from memory.
    if (const CObjectPtr copy = converter.Copy(element)) {
      result.Add(copy.IsIndirect() ? copy : converter.GetOutputFile().CreateIndirectObject(copy));
    }
  }
  return result;
}

// Only the groups that the copied content refers to are left. A membership dictionary is no group (ISO 32000-1,
// 8.11.2.2): content that it marks keeps it as its properties, and it shows as the groups it names decide, so the lists
// of groups leave it out.
CObjectPtr ConvertOptionalContentGroups(CConverter& converter, const CObjectPtr& array, TRole role) {
  const CObjectPtr result = MakeArray();
  for (int i = 0; i < array.GetSize(); ++i) {
    const CObjectPtr element = array[i];
    CObjectPtr copy;
    if (element.IsDictionary() && !element["Type"].EqualsName("OCMD") && !IsOfAnotherKind(element, RoleOCG)) {
      copy = converter.GetOutputFile().FindMappedObject(&converter.GetInputFile(), element.GetObjNumber());
      // A group that is left out takes its associated files along.
      if (!copy && role == RoleOCG) converter.GetEmbeddedFiles().ReportLostFiles(element["AF"]);
    } else if (role == RoleOCOrder && element.IsArray()) {
      copy = converter.CopyOrderArray(element);
    } else if (role == RoleOCOrder && i == 0 && element.IsString()) {
      copy = converter.Copy(element);
    }
    if (copy) result.Add(copy);
  }
  return result;
}

// ISO 32000-1, table 101: each element of RBGroups is an array of groups, of which the copy keeps those that the
// output has, as in any other list of groups. A list that names none of them is left out.
CObjectPtr ConvertRadioButtonGroups(CConverter& converter, const CObjectPtr& array) {
  const CObjectPtr result = MakeArray();
  for (const CObjectPtr& element : array.Elements()) {
    if (!element.IsArray()) continue;
    if (const CObjectPtr groups = ConvertOptionalContentGroups(converter, element, RoleOCG); groups.GetSize() > 0) {
      result.Add(groups);
    }
  }
  return result;
}

// A side widened past the top of the numbers that a corner may take moves down by as much, so that it keeps both
// limits.
void LimitPageExtent(CConverter& converter, const CCornerRange& corners, double& start, double& end) {
  const double extent = end - start;
  if (extent > kMaxPageExtent) converter.ReportEvent(PDF_M_PDFA_EVNT_PAGEBOUNDSMAX);
  if (extent > kSafePageExtent) {
    end = start + kSafePageExtent;
  } else if (extent < kMinPageExtent) {
    end = start + kMinPageExtent;
  }
  const double excess = std::max(end - corners.max, 0.0);
  start -= excess;
  end -= excess;
}

// A box that is not four numbers is left out, as a box of no area is: readers show the page without it. A corner
// beyond the numbers that the target holds in a page box is moved to their limit before the box is measured, so that
// the cut keeps a side that fits them.
CObjectPtr ConvertPageBox(CConverter& converter, const CObjectPtr& array) {
  const std::optional<CRect> read = ReadPageBox(array);
  if (!read) return {};
  const CCornerRange corners = GetPageBoxCorners(converter.IsPDFA1());
  CRect box(corners.Clamp(read->x1), corners.Clamp(read->y1), corners.Clamp(read->x2), corners.Clamp(read->y2));
  if (box.GetWidth() == 0 || box.GetHeight() == 0) return {};
  LimitPageExtent(converter, corners, box.x1, box.x2);
  LimitPageExtent(converter, corners, box.y1, box.y2);
  return converter.TraverseUnderKey(MakeRectArray(box), RoleNumberArray);
}

CObjectPtr ConvertFileSpecifications(CConverter& converter, const CObjectPtr& array) {
  const CObjectPtr result = MakeArray();
  for (const CObjectPtr& element : array.Elements()) {
    // Nothing else names a file; copied, a number or a name would fail the analysis of the output.
    if (!element.IsDictionary() && !element.IsString()) continue;
    // A file that the analysis has not met, where no rule of the validator looks, is lost too, and said to be.
    if (converter.GetEmbeddedFiles().IsEmbeddedFileRemoved(element)) {
      converter.GetEmbeddedFiles().ReportLostFiles(element);
      continue;
    }
    if (const CObjectPtr copy = converter.Copy(element)) result.Add(copy);
  }
  return result;
}

CObjectPtr ConvertRemotePage(const CObjectPtr& page) {
  // A number beyond the integers is held to their range, which PDF/A allows, rather than wrapped round to another page.
  const int32_t index = page.IsNumber() ? ZEB::SaturatingCast<int32_t>(page.GetRealValue()) : page.GetIntegerValue(-1);
  return index < 0 ? nullptr : MakeInteger(index);
}

// Some producers give the index of the page where its dictionary belongs. Anything else that is no reference to an
// object, such as a string, a name or a dictionary written in place, leads to no page of the document.
CObjectPtr ConvertLocalPage(CConverter& converter, CObjectPtr page) {
  if (page.IsInteger()) {
    // The index is held to the pages as a whole number, so that one beyond the 32-bit integers goes to the last page
    // (or the first) rather than wrapping round to another.
    CBTree& pages = *converter.GetInput().GetPageTree();
    const int64_t last = std::max(pages.GetPageCount() - 1, 0);
    page = pages.GetPage(static_cast<int>(std::clamp<int64_t>(page.GetInteger64Value(), 0, last)) + 1);
  } else if (!page.IsIndirect()) {
    return {};
  }
  return converter.TraverseUnderKey(page, RolePage);
}

CObjectPtr ConvertDestination(CConverter& converter, const CObjectPtr& array, TRole role) {
  const CObjectPtr page =
      role == RoleRemoteDestination ? ConvertRemotePage(array[0]) : ConvertLocalPage(converter, array[0]);
  if (!page) return {};
  const auto kind = std::ranges::find(kDestinationKinds, array[1].GetName(), &CDestinationKind::name);
  if (kind == std::end(kDestinationKinds)) return MakeArray({page, MakeName("Fit")});

  const CObjectPtr result = MakeArray({page, MakeName(kind->name)});
  for (int i = 0; i < kind->parameterCount; ++i) {
    const CObjectPtr parameter = array[result.GetSize()];
    result.Add(parameter.IsNumber() ? converter.TraverseUnderKey(parameter, RoleNumber) : nullptr);
  }
  return result;
}

// Unless it is told otherwise, an array of things has the role of each of them.
TRole GetElementRole(TRole arrayRole, const CObjectPtr& element) {
  switch (arrayRole) {
    case RoleNumberArray:
      return RoleNumber;
    case RoleNumberArrayList:
      // The phase of a dash follows its array.
      return element.IsArray() ? RoleNumberArray : RoleNumber;
    case RoleCIDWidths:
    case RoleCIDVerticalMetrics:
      return element.IsArray() ? RoleNumberArray : RoleCIDWidthEntry;
    default:
      return arrayRole;
  }
}

// The first `count` elements.
CObjectPtr ConvertElements(CConverter& converter, const CObjectPtr& array, TRole role, int count) {
  const CObjectPtr result = MakeArray();
  result.SetSize(count);
  for (int i = 0; i < result.GetSize(); ++i) {
    const CObjectPtr element = array[i];
    result.SetAt(i, converter.TraverseUnderKey(element, GetElementRole(role, element)));
  }
  return result;
}

CObjectPtr ConvertElements(CConverter& converter, const CObjectPtr& array, TRole role) {
  return ConvertElements(converter, array, role, array.GetSize());
}

// The first element of `list` that is no number, if any.
std::optional<int> FindNonNumber(const CObjectPtr& list) {
  for (int i = 0; i < list.GetSize(); ++i) {
    if (!list[i].IsNumber()) return i;
  }
  return std::nullopt;
}

// A list of metrics whose elements that are no number read as 0, as the font reads them.
CObjectPtr ConvertMetricsList(CConverter& converter, const CObjectPtr& list) {
  const CObjectPtr result = MakeArray();
  for (const CObjectPtr& value : list.Elements()) {
    result.Add(value.IsNumber() ? converter.TraverseUnderKey(value, RoleNumber) : MakeInteger(0));
  }
  return result;
}

// ISO 32000-1, 9.7.4.3: W and W2 are made of groups, a CID and an array or a range of CIDs and its metrics (a width,
// or w1y, vx and vy). A group that the array's end cuts short gives no CID its metrics, and is left out. So is a group
// with an element that is no number where one is due (null, a name): readers differ on it, taking it for 0 or reading
// on from the next element, so that it is reported as damage. A list of metrics with such an element is damaged alike:
// some readers take it for 0, as the font does and the output writes it, others give its metrics to the next CID.
CObjectPtr ConvertCIDMetrics(CConverter& converter, const CObjectPtr& array, TRole role) {
  constexpr int kListGroupSize = 2;
  const int rangeGroupSize = role == RoleCIDWidths ? 3 : 5;
  std::vector<int> groups;
  const char* const key = role == RoleCIDWidths ? "W" : "W2";
  int complete = 0;
  bool isDamaged = false;
  const auto reportDamage = [&](std::string position, const char* type) {
    if (std::exchange(isDamaged, true)) return;
    converter.ReportError({TEventKind::Corrupt}, PDF_E_VALTYPE, {{"key", key + position}, {"type", type}});
  };
  while (complete < array.GetSize()) {
    const bool isList = array[complete + 1].IsArray();
    const int size = isList ? kListGroupSize : rangeGroupSize;
    if (array.GetSize() - complete < size) break;
    int wrong = -1;
    for (int i = complete; i < complete + (isList ? 1 : size) && wrong < 0; ++i) {
      if (!array[i].IsNumber()) wrong = i;
    }
    // Positions count from 1, as the analysis gives them.
    if (wrong >= 0) {
      reportDamage(ZEB::FormatA("[%d]", wrong + 1), wrong == complete + 1 ? "integer or array" : "integer");
    } else {
      groups.push_back(complete);
      if (isList) {
        if (const std::optional<int> value = FindNonNumber(array[complete + 1])) {
          reportDamage(ZEB::FormatA("[%d][%d]", complete + 2, *value + 1), "number");
        }
      }
    }
    complete += size;
  }
  if (!isDamaged) return ConvertElements(converter, array, role, complete);
  const CObjectPtr result = MakeArray();
  for (const int first : groups) {
    const int size = array[first + 1].IsArray() ? kListGroupSize : rangeGroupSize;
    for (int i = first; i < first + size; ++i) {
      const CObjectPtr element = array[i];
      result.Add(element.IsArray() ? ConvertMetricsList(converter, element)
                                   : converter.TraverseUnderKey(element, GetElementRole(role, element)));
    }
  }
  return result;
}

}  // namespace

CObjectPtr CConverter::CopyOrderArray(const CObjectPtr& order) {
  std::optional<ZEB::CCycleGuard<int>> open;
  if (order.IsIndirect()) {
    open.emplace(m_state.openOrderArrays, order.GetObjNumber());
    // The way back lists again what is listed already.
    if (!*open) return {};
  }
  return TraverseUnderKey(order, RoleOCOrder);
}

CObjectPtr CConverter::OnArray(const CObjectPtr& array) {
  switch (const TRole role = m_state.role) {
    case RoleAnnot:
    case RoleField:
      return ConvertAnnotationsOrFields(*this, array, role);
    case RoleOCG:
    case RoleOCOrder:
      return IsPDFA1() ? ConvertElements(*this, array, role) : ConvertOptionalContentGroups(*this, array, role);
    case RoleOCRadioGroups:
      return IsPDFA1() ? ConvertElements(*this, array, role) : ConvertRadioButtonGroups(*this, array);
    case RolePageBox:
      return ConvertPageBox(*this, array);
    case RoleFileSpec:
      return ConvertFileSpecifications(*this, array);
    case RoleDestination:
    case RoleRemoteDestination:
    case RoleAction:  // An array in the place of an action is a destination.
      return ConvertDestination(*this, array, role);
    case RoleCIDWidths:
    case RoleCIDVerticalMetrics:
      return ConvertCIDMetrics(*this, array, role);
    case RoleColorSpace: {
      const ZEB::CScopedValue inColorSpace(m_state.inColorSpace, true);
      return m_colors->ConvertArray(array);
    }
    default:
      return ConvertElements(*this, array, role);
  }
}

}  // namespace PDF
