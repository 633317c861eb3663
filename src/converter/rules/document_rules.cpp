// SPDX-License-Identifier: Apache-2.0
// The small dictionaries of the document as a whole.

#include <algorithm>
#include <string>
#include <vector>

#include "base/scoped_value.h"
#include "base/trace.h"
#include "base/walk_guards.h"
#include "color/cms/lcms_profile.h"
#include "color/spaces/color_space.h"
#include "color/spaces/icc_based_color_space.h"
#include "converter/color/color_converter.h"
#include "converter/color/unmade_spaces.h"
#include "converter/converter.h"
#include "converter/embedded_files.h"
#include "converter/images/graphics_rules.h"
#include "converter/rules/role_rules.h"
#include "converter/trace.h"
#include "pdf/document/name_tree_entries.h"
#include "pdf/objects/limits.h"
#include "pdf/objects/text_string.h"
#include "validator/key_rules.h"

namespace PDF {
namespace {

using enum TEntryVerdict;

TEntryVerdict SkipIf(bool isUnwanted) { return isUnwanted ? Skip : Copy; }

bool IsOneOf(std::string_view key, std::initializer_list<std::string_view> keys) {
  return std::ranges::count(keys, key) > 0;
}

void ReportUnlessWritten(CConverter& converter, const CObjectPtr& fileSpec) {
  if (!fileSpec.IsDictionary()) return;
  for (const auto& [key, stream] : fileSpec["EF"].Entries()) {
    if (stream.IsStream()) converter.GetEmbeddedFiles().ReportUnlessWritten(fileSpec, stream);
  }
}

// The output keeps its embedded files in a tree of its own. From PDF/A-2 on, a file specification whose files the
// output does without is not copied, so that no object stands in the output that nothing refers to. For PDF/A-1 the
// copy is what reports the files as removed.
void ConvertEmbeddedFileTree(CConverter& converter, const CObjectPtr& root) {
  const bool isPDFA1 = !converter.IsPDFA2OrLater();
  ZEB::CVisitedSet<int> visited;
  for (std::vector<CObjectPtr> pending = {root}; !pending.empty();) {
    const CObjectPtr node = std::move(pending.back());
    pending.pop_back();
    if (node.IsIndirect() && !visited.Visit(node.GetObjNumber())) continue;
    const CObjectPtr names = node["Names"];
    if (const CObjectPtr kids = node["Kids"]; kids.IsArray()) {
      // The analysis, as a reader of ISO 32000-1 7.9.6, takes the Kids of a node that has both: the files that the
      // node's own Names list are lost.
      for (int i = 1; names.IsArray() && i < names.GetSize(); i += 2) {
        converter.GetEmbeddedFiles().ReportLostFiles(names[i]);
      }
      if (kids.IsIndirect() && !visited.Visit(kids.GetObjNumber())) continue;
      for (int i = kids.GetSize(); i-- > 0;) pending.push_back(kids[i]);
      continue;
    }
    for (int i = 0; names.IsArray() && i < names.GetSize(); i += 2) {
      // The examination reports the files that it removes; one that it did not meet, as under a Kids that is no
      // array, which the analysis takes for Kids, is lost all the same.
      if (!isPDFA1 && converter.GetEmbeddedFiles().IsEmbeddedFileRemoved(names[i + 1])) {
        converter.GetEmbeddedFiles().ReportLostFiles(names[i + 1]);
        continue;
      }
      const CObjectPtr name = converter.TraverseUnderKey(names[i], RoleNone);
      // A key that is no string names the file nowhere that a reader looks (ISO 32000-1, 7.9.6), and the output's tree
      // cannot hold it: the file is lost unless something else, such as an AF array, keeps it.
      if (!isPDFA1 && !name.IsString()) {
        ReportUnlessWritten(converter, names[i + 1]);
        continue;
      }
      const CObjectPtr fileSpec = converter.TraverseUnderKey(names[i + 1], RoleFileSpec);
      // A value that is neither a string nor a dictionary names no file, and the analysis rejects the tree that holds
      // it (ISO 32000-1, 7.11.1).
      const bool isFileSpec = fileSpec.IsDictionary() || fileSpec.IsString();
      if (!isPDFA1 && name.IsString() && isFileSpec)
        converter.GetOutput().AddEmbeddedFile(name.GetStringValue(), fileSpec);
    }
  }
}

// ISO 32000-1, table 31: the named appearances are there for applications to take; no reader draws them. What their
// copy removes shows nowhere, and an appearance that a page or an annotation reaches as well has its loss said there.
void CopyNamedAppearances(CDictionaryCopy& copy, const CObjectPtr& tree) {
  CCopyState& state = copy.converter.GetCopyState();
  const ZEB::CScopedValue quiet(state.quietTransparency, true);
  const ZEB::CScopedValue drawnNowhere(state.drawnNowhere, true);
  if (const CObjectPtr copied = copy.converter.TraverseUnderKey(tree, RoleNameTree)) copy.target.AddEntry("AP", copied);
}

TEntryVerdict NameDictionaryKeyRule(CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value) {
  if (key == "AP") {
    CopyNamedAppearances(copy, value);
    return Skip;
  }
  if (key == "EmbeddedFiles") ConvertEmbeddedFileTree(copy.converter, value);
  // Renditions and slide shows may embed the media that they play, and a script the actions that follow it.
  if (key == "AlternatePresentations" || key == "Renditions" || key == "JavaScript") {
    copy.converter.GetEmbeddedFiles().ReportFilesOfRemovedHolder(value);
  }
  return SkipIf(IsOneOf(key, {"EmbeddedFiles", "JavaScript", "AlternatePresentations", "Renditions"}));
}

// ISO 32000-1, 7.9.6: readers go down the kids of a name tree by their Limits, so each leaf's keys come after those of
// the leaf before it. Keys in UTF-8 are written anew in PDFDocEncoding or UTF-16, as the names that look them up are,
// and may then belong before the keys of an earlier leaf. Such a tree keeps its entries in one leaf, which is sorted
// when it is complete. Empty for a tree whose leaves stay in order, and for one with a node that has both entries and
// kids, whose entries readers find in different places.
CObjectPtr GatherLeavesOutOfOrder(CConverter& converter, const CObjectPtr& root) {
  std::vector<std::pair<CObjectPtr, CObjectPtr>> entries;
  std::vector<size_t> leafEnds;
  bool isWrittenAnew = false;
  for (const CObjectPtr& leaf : GetNameTreeLeaves(root)) {
    if (leaf.Has("Kids")) return {};
    const CObjectPtr names = leaf["Names"];
    for (int index = 1; index < names.GetSize(); index += 2) {
      if (!names[index - 1].IsString()) return {};
      isWrittenAnew = isWrittenAnew || names[index - 1].GetStringValue().starts_with(kUtf8TextMark);
      entries.emplace_back(names[index - 1], names[index]);
    }
    leafEnds.push_back(entries.size());
  }
  if (!isWrittenAnew) return {};

  std::vector<std::string> keys;
  for (auto& [key, value] : entries) {
    key = converter.TraverseUnderKey(key, RoleNone);
    if (!key.IsString()) return {};
    keys.emplace_back(key.GetStringValue().View());
  }
  std::string_view previousHigh;
  bool isOrdered = true;
  for (size_t leaf = 0, begin = 0; leaf < leafEnds.size(); begin = leafEnds[leaf++]) {
    if (begin == leafEnds[leaf]) continue;
    const auto [low, high] = std::minmax_element(keys.begin() + begin, keys.begin() + leafEnds[leaf]);
    isOrdered = isOrdered && *low >= previousHigh;
    previousHigh = *high;
  }
  if (isOrdered) return {};
  const CObjectPtr pairs = MakeArray();
  for (const auto& [key, value] : entries) {
    pairs.Add(key);
    pairs.Add(converter.TraverseUnderKey(value, RoleNone));
  }
  return pairs;
}

TEntryVerdict TreeRootKeyRule(CDictionaryCopy& copy, std::string_view key, const CObjectPtr&) {
  if (key == "Kids" && copy.role == RoleNameTree && !copy.source.Has("Names")) {
    if (const CObjectPtr pairs = GatherLeavesOutOfOrder(copy.converter, copy.source)) {
      copy.target.AddEntry("Names", pairs);
      return Skip;
    }
  }
  return SkipIf(key == "Limits");
}

// A reader walks a tree down from its root, so the tree is walked from there before any of its nodes is copied. The
// ParentTree and the IDTree are walked on their own: their nodes share roles with those of the page labels.
void WalkTree(CDictionaryCopy& copy) {
  CCopyProgress& progress = copy.converter.GetCopyProgress();
  const CObjectPtr node = copy.GetObjectOrSource();
  if (copy.role == RoleNumberTree || copy.role == RoleIDTree) {
    progress.structureTreeLoops.Walk(node);
  } else if (!progress.structureTreeLoops.HasWalked(node)) {
    progress.treeLoops.Walk(node);
  }
}

// A Kids entry that leads back up the tree is left out, so that the output's tree holds no loop; every node it named
// stays where the walk met it first. A leaf whose only kids were such ways back is a leaf again: a node of ISO
// 32000-1 7.9.6 and 7.9.7 has either Kids or its entries. Nothing is lost by that. The ways back of a tree of the
// logical structure are left out as the structure's other inconsistencies are, with a trace line: a reader of the
// input finds every entry, so the input is not called corrupt for them. Those of other trees are reported.
void LeaveOutWaysBack(CDictionaryCopy& copy) {
  const CCopyProgress& progress = copy.converter.GetCopyProgress();
  const CObjectPtr node = copy.GetObjectOrSource();
  const bool isStructureTree = progress.structureTreeLoops.HasWalked(node);
  const CKidsLoops& loops = isStructureTree ? progress.structureTreeLoops : progress.treeLoops;
  const CObjectPtr kids = copy.target["Kids"];
  bool leftOut = false;
  for (const CObjectPtr& kid : copy.source["Kids"].Elements()) {
    if (!loops.IsWayBack(node, kid)) continue;
    if (isStructureTree) {
      ZEB::TraceDebug(kConverterComponent, "Removed a Kids entry that loops from a structure tree.");
    } else {
      ReportKidsLoop(copy.converter);
    }
    leftOut = true;
    const CObjectPtr way = copy.converter.GetOutputFile().FindMappedObject(kid.GetFile(), kid.GetObjNumber());
    for (int index = kids.GetSize() - 1; way && index >= 0; --index) {
      if (kids[index] == way) kids.Delete(index);
    }
  }
  const bool isLeaf = !copy.target["Names"].IsNull() || !copy.target["Nums"].IsNull();
  if (leftOut && isLeaf && kids.GetSize() == 0) copy.target.DeleteEntry("Kids");
}

// Limits of a node made here, when its first and last keys are of the kind that its tree has.
void AddLimits(const CObjectPtr& node, std::string_view key, const CObjectPtr& low, const CObjectPtr& high) {
  if (key == "Names" ? low.IsString() && high.IsString() : low.IsInteger() && high.IsInteger()) {
    node.AddEntry("Limits", MakeArray({low.Resolve(), high.Resolve()}));
  }
}

// Limits from the first and the last key that a node holds, in its entries or through its kids.
void SetLimitsOfContent(const CObjectPtr& node, std::string_view key) {
  const CObjectPtr pairs = node[key];
  const CObjectPtr kids = node["Kids"];
  if (pairs.IsArray() && pairs.GetSize() >= 2) {
    AddLimits(node, key, pairs[0], pairs[pairs.GetSize() - 2]);
  } else if (kids.IsArray() && kids.GetSize() > 0) {
    AddLimits(node, key, kids[0]["Limits"][0], kids[kids.GetSize() - 1]["Limits"][1]);
  }
}

// The copy may have removed the first or the last entry of a node.
void UpdateLimits(CDictionaryCopy& copy) {
  SetLimitsOfContent(copy.target, copy.role == RoleNameTreeNode ? "Names" : "Nums");
}

// The most entries that a leaf made here holds: whole pairs, within the limit of an array.
constexpr int kEntriesPerLeaf = Limits::kMaxArrayLength / 2 * 2;

// The kids among which an array object of entries is shared out already, if it is. That object now holds only the
// first of them.
CObjectPtr GetSharedOutKids(CConverter& converter, const CObjectPtr& entries) {
  if (!entries.IsIndirect()) return {};
  const auto& sharedOut = converter.GetCopyProgress().sharedOutEntries;
  const auto shared = sharedOut.find(entries.GetObjNumber());
  return shared == sharedOut.end() ? CObjectPtr() : shared->second;
}

// ISO 19005-1, 6.1.12: an array of PDF/A-1 holds at most 8,191 elements. A leaf with more entries becomes a node whose
// kids hold them in their order, so that a reader finds each under its key as before (ISO 32000-1, 7.9.6 and 7.9.7).
void SplitLongLeaf(CConverter& converter, const CObjectPtr& node, std::string_view key) {
  const CObjectPtr entries = node[key];
  const int count = entries.GetSize();
  if (!converter.IsPDFA1() || !entries.IsArray() || node.Has("Kids")) return;
  if (const CObjectPtr shared = GetSharedOutKids(converter, entries); shared) {
    const CObjectPtr kids = MakeArray();
    for (const CObjectPtr& kid : shared.Elements()) kids.Add(kid);
    node.DeleteEntry(key);
    node.AddEntry("Kids", kids);
    return;
  }
  if (count <= Limits::kMaxArrayLength) return;
  std::vector<CObjectPtr> parts;
  for (int start = 0; start < count; start += kEntriesPerLeaf) {
    const CObjectPtr part = MakeArray();
    for (int i = start; i < std::min(start + kEntriesPerLeaf, count); ++i) part.Add(entries[i]);
    parts.push_back(part);
  }
  const CObjectPtr kids = MakeArray();
  for (const CObjectPtr& part : parts) {
    const CObjectPtr low = part[0], high = part[(part.GetSize() - 1) / 2 * 2];
    // An array of its own keeps its object and holds the first entries, so that no object of the output is left over
    // with them all.
    const bool isFirst = kids.GetSize() == 0;
    if (isFirst && entries.IsIndirect()) entries.SetValueObject(part);
    const CObjectPtr leaf = MakeDictionary({{key, isFirst && entries.IsIndirect() ? entries : part}});
    AddLimits(leaf, key, low, high);
    kids.Add(converter.GetOutputFile().CreateIndirectObject(leaf));
  }
  if (entries.IsIndirect()) converter.GetCopyProgress().sharedOutEntries.emplace(entries.GetObjNumber(), kids);
  node.DeleteEntry(key);
  node.AddEntry("Kids", kids);
}

// ISO 19005-1, 6.1.12: a node with more kids than an array of PDF/A-1 may hold has them shared out among nodes of its
// own, in their order, with the Limits that their kids span. Kids that stand in an array object of their own keep it.
void GroupLongKids(CConverter& converter, const CObjectPtr& node, std::string_view key) {
  const CObjectPtr kids = node["Kids"];
  const int count = kids.GetSize();
  if (!converter.IsPDFA1() || !kids.IsArray() || count <= Limits::kMaxArrayLength) return;
  const CObjectPtr groups = MakeArray();
  for (int start = 0; start < count; start += Limits::kMaxArrayLength) {
    const CObjectPtr part = MakeArray();
    for (int i = start; i < std::min(start + Limits::kMaxArrayLength, count); ++i) part.Add(kids[i]);
    const CObjectPtr group = MakeDictionary({{"Kids", part}});
    const CObjectPtr low = part[0]["Limits"][0], high = part[part.GetSize() - 1]["Limits"][1];
    AddLimits(group, key, low, high);
    groups.Add(converter.GetOutputFile().CreateIndirectObject(group));
  }
  if (kids.IsIndirect()) {
    kids.SetValueObject(groups);
  } else {
    node.AddEntry("Kids", groups);
  }
}

// Whether the first key of the kid comes after `low`, as number trees and name trees order their keys.
bool BeginsAfter(const CObjectPtr& kid, const CObjectPtr& low) {
  const CObjectPtr first = kid["Limits"][0];
  if (low.IsString()) return first.IsString() && first.GetStringValue().View() > low.GetStringValue().View();
  return first.GetIntegerValue() > low.GetIntegerValue();
}

// ISO 32000-1, 7.9.6 and 7.9.7: a node has either Kids or its entries, and a reader goes down the Kids of a node that
// has both. Its own entries become a leaf among its kids, before the first kid whose keys begin after theirs, so that
// such a reader finds every entry. Kids that name no node, an empty array or no array, leave the node a leaf.
void MoveEntriesBesideKidsToALeaf(CDictionaryCopy& copy, std::string_view key) {
  const CObjectPtr kids = copy.target["Kids"];
  const CObjectPtr entries = copy.target[key];
  if (kids.IsNull() || entries.IsNull()) return;
  if (kids.GetSize() == 0) return copy.target.DeleteEntry("Kids");
  copy.target.DeleteEntry(key);
  if (entries.GetSize() < 2) return;
  const CObjectPtr leaf = MakeDictionary({{key, entries}});
  const CObjectPtr low = entries[0];
  SplitLongLeaf(copy.converter, leaf, key);
  SetLimitsOfContent(leaf, key);
  CFile& output = copy.converter.GetOutputFile();
  // Kids in an array object of their own may be those of a node of another tree too, which does not hold these
  // entries: they stay as they are, below a node that stands beside the leaf.
  if (kids.IsIndirect()) {
    const CObjectPtr node = MakeDictionary({{"Kids", kids}});
    SetLimitsOfContent(node, key);
    // No copy of a dictionary ends at this node, so its kids are shared out here.
    GroupLongKids(copy.converter, node, key);
    const bool isLeafFirst = BeginsAfter(node, low);
    const CObjectPtr leafObject = output.CreateIndirectObject(leaf), nodeObject = output.CreateIndirectObject(node);
    copy.target.AddEntry("Kids",
                         isLeafFirst ? MakeArray({leafObject, nodeObject}) : MakeArray({nodeObject, leafObject}));
    return;
  }
  int at = 0;
  while (at < kids.GetSize() && !BeginsAfter(kids[at], low)) ++at;
  kids.Insert(at, output.CreateIndirectObject(leaf));
}

// ISO 32000-1, 7.9.6: the keys of a name tree are sorted by their bytes, and readers search them so. The copy writes
// keys in UTF-8 anew in PDFDocEncoding or UTF-16, as it writes the names that look them up, which can change their
// order: the entries of a leaf are sorted again. A leaf with a key that is no string is left as it is.
void SortKeysOfLeaf(const CObjectPtr& node) {
  const CObjectPtr entries = node["Names"];
  if (!entries.IsArray() || entries.GetSize() < 4) return;
  std::vector<std::pair<CObjectPtr, CObjectPtr>> pairs;
  for (int i = 0; i + 1 < entries.GetSize(); i += 2) {
    if (!entries[i].IsString()) return;
    pairs.emplace_back(entries[i], entries[i + 1]);
  }
  const auto byKey = [](const auto& a, const auto& b) {
    return a.first.GetStringValue().View() < b.first.GetStringValue().View();
  };
  if (std::ranges::is_sorted(pairs, byKey)) return;
  std::ranges::stable_sort(pairs, byKey);
  const CObjectPtr sorted = MakeArray();
  for (const auto& [key, value] : pairs) {
    sorted.Add(key);
    sorted.Add(value);
  }
  if (entries.IsIndirect()) {
    entries.SetValueObject(sorted);
  } else {
    node.AddEntry("Names", sorted);
  }
}

// ISO 32000-1, 7.9.7: the keys of a number tree are integers. No reader finds an entry of the ParentTree under any
// other key, and the analysis of the output reports it: such entries are left out, with what they hold.
void LeaveOutEntriesWithoutNumber(CDictionaryCopy& copy) {
  const CObjectPtr entries = copy.target["Nums"];
  if (!entries.IsArray() || !copy.converter.GetCopyProgress().structureTreeLoops.HasWalked(copy.GetObjectOrSource())) {
    return;
  }
  const CObjectPtr kept = MakeArray();
  for (int i = 0; i < entries.GetSize(); i += 2) {
    if (!entries[i].IsInteger()) continue;
    kept.Add(entries[i]);
    if (i + 1 < entries.GetSize()) kept.Add(entries[i + 1]);
  }
  if (kept.GetSize() == entries.GetSize()) return;
  if (entries.IsIndirect()) {
    entries.SetValueObject(kept);
  } else {
    copy.target.AddEntry("Nums", kept);
  }
}

// The entries of a number tree's node beside its kids are what the conversion keeps the links of content to. Those of
// a name tree's node stay where they are, unless they are more than an array of PDF/A-1 may hold (ISO 19005-1, 6.1.12),
// as those of an array object that another leaf has shared out are.
void CompleteTreeArrays(CDictionaryCopy& copy, std::string_view key) {
  if (key == "Names") SortKeysOfLeaf(copy.target);
  if (key == "Nums") LeaveOutEntriesWithoutNumber(copy);
  const CObjectPtr entries = copy.target[key];
  const bool isTooLong = entries.GetSize() > Limits::kMaxArrayLength || GetSharedOutKids(copy.converter, entries);
  if (key == "Nums" || (copy.converter.IsPDFA1() && isTooLong)) {
    MoveEntriesBesideKidsToALeaf(copy, key);
  }
  SplitLongLeaf(copy.converter, copy.target, key);
  GroupLongKids(copy.converter, copy.target, key);
}

void CompleteTreeRoot(CDictionaryCopy& copy) {
  LeaveOutWaysBack(copy);
  const bool isNumberTree = copy.role == RoleNumberTree || copy.role == RolePageLabels;
  CompleteTreeArrays(copy, isNumberTree ? "Nums" : "Names");
}

void CompleteTreeNode(CDictionaryCopy& copy) {
  LeaveOutWaysBack(copy);
  CompleteTreeArrays(copy, copy.role == RoleNumberTreeNode ? "Nums" : "Names");
  UpdateLimits(copy);
}

// The root and the nodes of the tree share one role; only the nodes have Limits.
void CompleteIDTreeNode(CDictionaryCopy& copy) {
  LeaveOutWaysBack(copy);
  CompleteTreeArrays(copy, "Names");
  if (copy.target.Has("Limits")) SetLimitsOfContent(copy.target, "Names");
}

// These need a navigator, which is a program. Readers pass over an entry of another type, such as a Type that names
// another kind of dictionary, and so does the copy.
TEntryVerdict CollectionKeyRule(CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value) {
  // The resources of a navigator may embed the files of its program, and a folder may have files of its own.
  if (key == "Navigator" || key == "Folders") copy.converter.GetEmbeddedFiles().ReportFilesOfRemovedHolder(value);
  return SkipIf(IsOneOf(key, {"Navigator", "Colors", "Folders", "Split"}) || (key == "View" && value.EqualsName("C")) ||
                IsOfATypeReadersIgnore(GetCollectionKeys(), key, value));
}

void RemoveEntriesReadersIgnore(TKeyTable table, const CObjectPtr& dictionary) {
  std::vector<std::string> ignored;
  for (const auto& [key, value] : dictionary.Entries()) {
    if (IsOfATypeReadersIgnore(table, key, value)) ignored.emplace_back(key);
  }
  for (const std::string& key : ignored) dictionary.DeleteEntry(key);
}

// The schema and the sort order are copied as they are within the collection. A field of the schema names its kind
// and its name (ISO 32000-1, table 157): one without them is no column that a reader shows.
void CompleteCollection(CDictionaryCopy& copy) {
  const CObjectPtr schema = copy.target["Schema"];
  if (schema.IsDictionary()) {
    RemoveEntriesReadersIgnore(GetCollectionSchemaKeys(), schema);
    std::vector<std::string> fields;
    for (const auto& [key, field] : schema.Entries()) {
      if (key == "Type") continue;
      if (field.IsDictionary()) RemoveEntriesReadersIgnore(GetCollectionFieldKeys(), field);
      if (!field.IsDictionary() || !field["Subtype"].IsName() || !field["N"].IsString()) fields.emplace_back(key);
    }
    for (const std::string& key : fields) schema.DeleteEntry(key);
  }
  const CObjectPtr sort = copy.target["Sort"];
  if (sort.IsDictionary()) RemoveEntriesReadersIgnore(GetCollectionSortKeys(), sort);
}

// ISO 19005-2, 6.1.12, for both.
TEntryVerdict PermsKeyRule(CDictionaryCopy& copy, std::string_view key, const CObjectPtr&) {
  return SkipIf(copy.converter.IsPDFA2OrLater() && !IsOneOf(key, {"UR3", "DocMDP"}));
}

TEntryVerdict DocMDPReferenceKeyRule(CDictionaryCopy& copy, std::string_view key, const CObjectPtr&) {
  return SkipIf(copy.converter.IsPDFA2OrLater() && IsOneOf(key, {"DigestLocation", "DigestMethod", "DigestValue"}));
}

// ISO 19005-2, 6.2.3: all output intents share one profile.
TEntryVerdict OutputIntentValueRule(CDictionaryCopy& copy, CEntryCopy& entry) {
  // The profile is the converter's. Readers pass over another entry of another type, and so does the copy.
  if (entry.key != "DestOutputProfile" && !HasTypeOfItsKey(GetOutputIntentKeys(), entry.key, entry.value)) return Skip;
  if (entry.key == "Type") entry.replacement = MakeName("OutputIntent");
  if (!copy.converter.IsPDFA2OrLater()) return Copy;
  CColorConverter& colors = copy.converter.GetColors();
  if (const auto family = colors.GetOutputIntentFamily(); family && entry.key == "DestOutputProfile") {
    // Only a profile that the output holds already: the copy of the input's own intent keeps its profile.
    entry.replacement = colors.FindProfileStream(*family);
  }
  return SkipIf(entry.key == "DestOutputProfileRef");
}

std::string DescribeProfile(const CObjectPtr& stream) {
  return stream.IsStream() ? DOC::DescribeWholeProfile(stream.GetDecodedStream()) : std::string();
}

void CompleteOutputIntent(CDictionaryCopy& copy) {
  constexpr std::string_view kIdentifierKey = "OutputConditionIdentifier";
  const CObjectPtr& intent = copy.target;
  const bool hasInfo = !intent["Info"].GetText().empty();
  if (intent[kIdentifierKey].GetText().empty()) {
    // The profile of the output, which may have replaced that of the input.
    const std::string description = hasInfo ? "" : DescribeProfile(intent["DestOutputProfile"]);
    intent.AddEntry(kIdentifierKey, MakeString(CTextString(description.empty() ? kCustomOutputCondition
                                                                               : std::string_view(description))));
  }
  if (intent[kIdentifierKey].GetText() == u"Custom" && !hasInfo) {
    intent.AddEntry("Info", MakeString(kUnknownOutputConditionInfo));
  }
}

TEntryVerdict DocumentInfoKeyRule(CDictionaryCopy&, std::string_view key, const CObjectPtr& value) {
  return SkipIf(key == "Trapped" ? !value.IsName() : !value.IsString());
}

// The conversion may rename a colorant, and the keys have to follow. Readers draw with the tint transform of the
// DeviceN space, never with these, and a colorant space that they cannot make is left out.
std::optional<CObjectPtr> RebuildColorants(CDictionaryCopy& copy) {
  const CObjectPtr colorants = MakeDictionary();
  for (const auto& [key, space] : copy.source.Entries()) {
    if (ReadersCannotMake(copy.converter, space)) continue;
    const CObjectPtr converted = copy.converter.TraverseUnderKey(space, RoleColorSpace);
    if (converted.IsArray() && converted[1].IsName()) colorants.AddEntry(converted[1].GetName(), converted);
  }
  return colorants;
}

// ISO 32000-1, 14.11.4: the colour space of a separation is optional, and tells prepress tools what the separation
// holds; readers paint nothing with it. One that they cannot make is left out.
TEntryVerdict SeparationInfoKeyRule(CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value) {
  return SkipIf(key == "ColorSpace" && ReadersCannotMake(copy.converter, value));
}

// Readers draw with the tint transform of the DeviceN space and pass over a process space that they cannot make;
// copied, it would leave the output malformed. Without it the space is a plain DeviceN one, as an NChannel space
// paints its process colorants in its process space (ISO 32000-1, 8.6.6.5).
TEntryVerdict DeviceNAttributesKeyRule(CDictionaryCopy& copy, std::string_view key, const CObjectPtr&) {
  if (key != "Process" && key != "Subtype") return Copy;
  const CObjectPtr space = copy.source["Process"]["ColorSpace"];
  return SkipIf(CICCBasedColorSpace::LacksProfile(space) ||
                FindPartReadersCannotMake(copy.converter, CColorSpace::Create(copy.converter.GetInput(), space)));
}

}  // namespace

const CDictionaryRules kNameDictionaryRules = {.keyRule = NameDictionaryKeyRule};
const CDictionaryRules kTreeRootRules = {.preStep = WalkTree, .keyRule = TreeRootKeyRule, .postStep = CompleteTreeRoot};
const CDictionaryRules kTreeNodeRules = {.preStep = WalkTree, .postStep = CompleteTreeNode};
const CDictionaryRules kIDTreeRules = {.preStep = WalkTree, .postStep = CompleteIDTreeNode};
const CDictionaryRules kCollectionRules = {.keyRule = CollectionKeyRule, .postStep = CompleteCollection};
const CDictionaryRules kPermsRules = {.keyRule = PermsKeyRule};
const CDictionaryRules kDocMDPReferenceRules = {.keyRule = DocMDPReferenceKeyRule};
const CDictionaryRules kOutputIntentRules = {.valueRule = OutputIntentValueRule, .postStep = CompleteOutputIntent};
const CDictionaryRules kDocumentInfoRules = {.keyRule = DocumentInfoKeyRule};
const CDictionaryRules kColorantMapRules = {.earlyHandler = RebuildColorants};
const CDictionaryRules kDeviceNAttributesRules = {.keyRule = DeviceNAttributesKeyRule};
const CDictionaryRules kSeparationInfoRules = {.keyRule = SeparationInfoKeyRule};

}  // namespace PDF
