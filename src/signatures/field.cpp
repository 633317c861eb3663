// SPDX-License-Identifier: Apache-2.0
#include "signatures/field.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "annotations/annotation_types.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "pdf/objects/conversions.h"
#include "stamps/page_stamper.h"

namespace PDF {
namespace {

// Adds a signature field, merged with its widget into one dictionary, and links it from the page's
// annotations, the form's fields and, in a document marked as tagged, the structure tree and its
// parent tree. The field's name is derived from the form's fields before the new one joins them.
// The structure comes last, since its element takes over the field's name and the field receives
// its key in the parent tree.
constexpr std::string_view kNamePrefix = "Signature";
// SignaturesExist and AppendOnly (ISO 32000-1, table 219).
constexpr int kSignatureFlags = 3;
constexpr TAnnotationFlags kWidgetFlags{TAnnotationFlag::Print};

// Only the top level counts, and "Signature2a" as 2. A number that leaves no successor is passed over.
std::u16string MakeFieldName(const CObjectPtr& fields) {
  // Starting from 0 makes the first name Signature1; a form with Signature2, Signature7 and Total
  // gets Signature8.
  int64_t highest = 0;
  for (const CObjectPtr& field : fields.Elements()) {
    const std::string name = ZEB::WideToAnsi(field["T"].GetText());
    int64_t number = 0;
    if (name.starts_with(kNamePrefix)) {
      // As the C library's %d reads it: blanks, then a sign.
      std::string_view digits = std::string_view(name).substr(kNamePrefix.size());
      // The search yields npos if only blanks are left, which the minimum turns into the whole
      // length.
      digits.remove_prefix(std::min(digits.find_first_not_of(" \t\n\v\f\r"), digits.size()));
      // from_chars accepts a minus sign but no plus sign.
      if (digits.starts_with('+')) digits.remove_prefix(1);
      // Without digits, or on overflow, the number stays 0 and the name has no influence on the
      // result.
      std::from_chars(digits.data(), digits.data() + digits.size(), number);
    }
    if (number < std::numeric_limits<int64_t>::max()) highest = std::max(highest, number);
  }
  return ZEB::AnsiToWide(std::string(kNamePrefix) + std::to_string(highest + 1));
}

int64_t GetMaxNumberTreeKey(const CObjectPtr& root) {
  // An empty tree yields -1, so that the caller's first key is 0.
  int64_t highest = -1;
  std::unordered_set<CObjectPtr> visited;
  for (std::vector<CObjectPtr> pending{root}; !pending.empty();) {
    const CObjectPtr node = pending.back();
    pending.pop_back();
    // A node reached twice is skipped, so kids that lead back to an ancestor cannot keep the loop
    // running.
    if (!visited.insert(node).second) continue;
    const CObjectPtr numbers = node["Nums"];
    // Keys and values alternate, so only even positions are read: [0 a 3 b 5 c] yields 5.
    for (int i = 0; i < numbers.GetSize(); i += 2) highest = std::max(highest, numbers[i].GetInteger64Value(-1));
    const CObjectPtr kids = numbers.IsArray() ? CObjectPtr() : node["Kids"];
    for (const CObjectPtr& kid : kids.Elements()) pending.push_back(kid);
  }
  return highest;
}

// The key is the largest of the tree.
void AppendToNumberTree(int64_t key, const CObjectPtr& value, CObjectPtr node) {
  // The largest key belongs in the last leaf, so the walk takes the last kid at each level. Upper
  // limits are raised on the way: for key 10, [4 9] becomes [4 10].
  std::vector<CObjectPtr> path;
  for (std::unordered_set<CObjectPtr> visited; node && visited.insert(node).second;
       node = node["Kids"][node["Kids"].GetSize() - 1]) {
    node.Load();
    path.push_back(node);
    if (const CObjectPtr limits = node["Limits"]; limits.IsArray())
      node.AddEntry("Limits", MakeArray({limits[0], MakeInteger(key)}));
  }
  if (path.back()["Nums"].IsArray()) {
    AppendToEntry(path.back(), "Nums", MakeInteger(key));
    AppendToEntry(path.back(), "Nums", value);
  } else {
    ZEB::TraceError(kSignerComponent, "Unable to append element to number tree.");
  }
  // The changes are marked and flushed only now, after the leaf has its new pair, so that each
  // node on the path is complete by then.
  for (const CObjectPtr& changed : path) {
    changed.SetDirty();
    changed.Unlock();
    changed.Flush();
  }
}

void AddToStructure(CDocument& document, const CObjectPtr& page, const CObjectPtr& field) {
  const CObjectPtr root = document.GetCatalog()["StructTreeRoot"];
  if (!document.GetCatalog()["MarkInfo"]["Marked"].GetBooleanValue() || !root.Has("K") || !root.Has("ParentTree"))
    return;

  const CObjectLockGuard lock(root, CObjectLockGuard::Then::Flush);
  // The key comes from the tree's content, not from a stored ParentTreeNextKey, which is
  // overwritten: if the largest key is 11, the field gets 12 and the next key becomes 13.
  const int64_t key = GetMaxNumberTreeKey(root["ParentTree"]) + 1;
  field.AddEntry("StructParent", MakeInteger(key));
  root.AddEntry("ParentTreeNextKey", MakeInteger(key + 1));
  const CObjectPtr element = document.GetFile()->CreateIndirectObject(MakeDictionary({
      {"Type", MakeName("StructElem")},
      {"S", MakeName("Form")},
      {"P", root},
      {"Pg", page},
      {"K", MakeDictionary({{"Type", MakeName("OBJR")}, {"Obj", field}, {"Pg", page}})},
      {"T", field["T"]},
  }));
  // A single kid is wrapped first, because AppendToEntry replaces a value that is no array and
  // would drop it.
  if (!root["K"].IsArray()) root.AddEntry("K", MakeArray({root["K"]}));
  AppendToEntry(root, "K", element);
  AppendToNumberTree(key, element, root["ParentTree"]);
}

// Whether some page shows the annotations of this array, as where one array lists a page's widgets and the fields.
bool IsAnnotsOfAPage(CDocument& document, const CObjectPtr& array) {
  if (!array.IsIndirect() || !array.IsArray()) return false;
  for (int number = 1; number <= document.GetPageCount(); ++number) {
    const CObjectPtr annots = document.GetPage(number).GetObject()["Annots"];
    if (annots.IsIndirect() && annots.GetObjNumber() == array.GetObjNumber()) return true;
  }
  return false;
}

// ISO 19005-2, 6.3.3: a widget without an appearance must have neither width nor height, so that an invisible
// signature whose rectangle is a line keeps only the line's first corner.
CRect PlaceWidget(const CPage& page, const CRect& rect, const CObjectPtr& appearance) {
  // If the rectangle cannot be transformed, it is used as given.
  const CRect placed = TransformRect(page, rect, TPageSpace::Default).value_or(rect);
  const bool isInvisible = placed.GetWidth() == 0 || placed.GetHeight() == 0;
  return isInvisible && !appearance ? CRect(placed.x1, placed.y1, placed.x1, placed.y1) : placed;
}

}  // namespace

void AppendToEntry(const CObjectPtr& dictionary, std::string_view key, const CObjectPtr& value) {
  if (!dictionary[key].IsArray()) dictionary.AddEntry(key, MakeArray());
  dictionary.SetDirty();
  // Fetched only after the entry is sure to exist. A value other than an array has been replaced
  // by an empty one, so a caller that wants to keep it has to wrap it beforehand.
  const CObjectPtr array = dictionary[key];
  array.Add(value);
  array.Flush();
}

CObjectPtr AddSignatureField(CDocument& document, const CPage& page, const CRect& rect, const CObjectPtr& appearance) {
  CFile& file = *document.GetFile();
  const CObjectPtr& catalog = document.GetCatalog();
  if (!catalog["AcroForm"].IsDictionary()) catalog.AddEntry("AcroForm", file.CreateIndirectObject(MakeDictionary()));
  catalog.SetDirty();
  const CObjectPtr form = catalog["AcroForm"];
  // Both guards last until the function returns, so the form and the page are flushed only after
  // all entries below have been made.
  const CObjectLockGuard formLock(form, CObjectLockGuard::Then::Flush);
  const CObjectLockGuard pageLock(page.GetObject(), CObjectLockGuard::Then::Flush);

  const CObjectPtr field = file.CreateIndirectObject(MakeDictionary({
      {"Type", MakeName("Annot")},
      {"Subtype", MakeName("Widget")},
      {"FT", MakeName("Sig")},
      {"T", MakeTextString(MakeFieldName(form["Fields"]))},
      {"F", MakeInteger(kWidgetFlags.GetBits())},
      {"P", page.GetObject()},
      {"Rect", MakeRectArray(PlaceWidget(page, rect, appearance))},
      {"AP", appearance ? MakeDictionary({{"N", appearance}}) : CObjectPtr()},
  }));

  GetOrCreateAnnots(page.GetObject()).Add(field);
  // S is the structure order; a tab order that the page already has is kept.
  if (!page.Has("Tabs")) page.AddEntry("Tabs", MakeName("S"));
  page.SetDirty();
  // Such a page would show the new widget too, which belongs to another page.
  if (IsAnnotsOfAPage(document, form["Fields"])) form.AddEntry("Fields", CopyElements(form["Fields"]));
  AppendToEntry(form, "Fields", field);
  // The bits are added to those already set, so other flags of the form survive.
  form.AddEntry("SigFlags", MakeInteger(form["SigFlags"].GetIntegerValue() | kSignatureFlags));
  AddToStructure(document, page.GetObject(), field);
  return field;
}

}  // namespace PDF
