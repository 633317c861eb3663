// SPDX-License-Identifier: Apache-2.0
// The conversion of the catalog. It follows the pages, because much of it keeps only what the pages have used.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/walk_guards.h"
#include "converter/attachments.h"
#include "converter/color/color_converter.h"
#include "converter/converter.h"
#include "converter/embedded_files.h"
#include "converter/objects/form_fields.h"
#include "converter/objects/holder_entries.h"
#include "converter/objects/language.h"
#include "converter/rules/action_rules.h"
#include "converter/rules/open_object.h"
#include "converter/rules/role_rules.h"
#include "pdf/document/optional_content.h"

namespace PDF {
namespace {

// Written by a step of their own, or forbidden.
constexpr std::string_view kSkippedKeys[] = {"Pages",    "Type",  "Version",  "Threads",   "StructTreeRoot", "Outlines",
                                             "Metadata", "Perms", "XXCustom", "DPartRoot", "NeedsRendering"};

// Whether the array, or one nested in it, lists a group that the document uses and that `counts`.
bool AnyMarkedOCG(const CConverter& converter, const CObjectPtr& array,
                  const std::function<bool(const CObjectPtr&)>& counts = {}) {
  ZEB::CVisitedSet<CObjectPtr> visited;
  for (std::vector<CObjectPtr> pending{array}; !pending.empty();) {
    const CObjectPtr current = std::move(pending.back());
    pending.pop_back();
    for (const CObjectPtr& element : current.Elements()) {
      if (element.IsIndirect() && converter.HasObjectMark(element, TObjectMark::OptionalContentUsed) &&
          (!counts || counts(element))) {
        return true;
      }
      if (element.IsArray() && visited.Visit(element)) pending.push_back(element);
    }
  }
  return false;
}

// ISO 32000-1, 8.11.4.4: a usage application sets each of its groups to the state that the group's usage gives for
// the application's categories, and leaves a group whose usage names none of them as it is. Whether that could show
// the group otherwise than the output does, which shows it as it stands now: a view, print or export state that is
// the group's own changes nothing, and any other category (zoom, user, language) may hide it somewhere.
bool MayChangeState(const CConverter& converter, const CObjectPtr& application, const CObjectPtr& group) {
  const CObjectPtr categories = application["Category"];
  if (!categories.IsArray()) return true;
  const COCG* entry = converter.GetInput().FindOCG(group);
  const bool isShown = !entry || entry->IsOn();
  for (const CObjectPtr& category : categories.Elements()) {
    if (!category.IsName()) return true;
    const CObjectPtr usage = group["Usage"][category.GetName()];
    if (usage.IsNull()) continue;
    const std::string_view name = category.GetName();
    if (name != "View" && name != "Print" && name != "Export") return true;
    const CObjectPtr state = usage[std::string(name) + "State"];
    if (!state.EqualsName(isShown ? "ON" : "OFF")) return true;
  }
  return false;
}

// Whether the reader, or the viewer on its own, could have changed what is shown.
bool OffersChoices(const CConverter& converter, const CObjectPtr& configuration) {
  if (AnyMarkedOCG(converter, configuration["Order"])) return true;
  for (const CObjectPtr& application : configuration["AS"].Elements()) {
    const auto changes = [&](const CObjectPtr& group) { return MayChangeState(converter, application, group); };
    if (AnyMarkedOCG(converter, application["OCGs"], changes)) return true;
  }
  return false;
}

// Readers take no groups from an OCGs that is no array, or from properties whose default configuration is no
// dictionary, and show all content then; so does the output.
void CopyOptionalContent(CConverter& converter, const CObjectPtr& catalog, const CObjectPtr& properties) {
  const bool isUsable =
      properties["OCGs"].IsArray() && properties["OCGs"].GetSize() > 0 && properties["D"].IsDictionary();
  if (isUsable && !converter.IsPDFA1()) {
    CopyEntry(converter, catalog, "OCProperties", properties, RoleOCProperties);
    return;
  }
  if (isUsable && (OffersChoices(converter, properties["D"]) || converter.GetCopyState().hiddenLayersShown)) {
    converter.ReportEvent(PDF_M_PDFA_EVNT_OCREMOVED);
  }
  // The groups go, and with them the files associated with them that the output holds nowhere else.
  for (const CObjectPtr& group : properties["OCGs"].Elements()) {
    converter.GetEmbeddedFiles().ReportLostFiles(group["AF"]);
  }
}

// ISO 19005-2, 6.2.3: the intents of other standards may stay if all have the same profile.
void CopyOtherOutputIntents(CConverter& converter, const CObjectPtr& catalog, const CObjectPtr& sourceIntents) {
  if (converter.IsPDFA1() || !converter.GetColors().GetOutputIntentFamily()) return;
  const CObjectPtr intents = catalog["OutputIntents"];
  for (const CObjectPtr& source : sourceIntents.Elements()) {
    // An intent whose subtype is no name names no standard.
    if (!source.IsDictionary() || !source["S"].IsName() || source["S"].EqualsName("GTS_PDFA1")) continue;
    const CObjectPtr intent = converter.GetOutputFile().CreateIndirectObject(MakeDictionary());
    for (const auto& [key, value] : intents[0].Entries()) {
      if (key != "S") intent.AddEntry(key, value);
    }
    CopyEntry(converter, intent, "S", source["S"], RoleNone);
    intents.Add(intent);
  }
  if (intents.GetSize() != 0) catalog.AddEntry("OutputIntents", intents);
}

// The action is converted as an item's or a link's is, so that one that the Dests dictionary or a link copied first
// is written as what it became there.
void CopyOpenAction(CConverter& converter, const CObjectPtr& catalog, const CObjectPtr& action) {
  CObjectPtr copy = ConvertAction(converter, action).value;
  // A GoTo action gives way to its destination, but a named one cannot stand here on its own.
  if (copy.IsName() || copy.IsString()) copy = MakeDictionary({{"S", MakeName("GoTo")}, {"D", copy}});
  if (copy) catalog.AddEntry("OpenAction", copy);
}

bool IsDropped(const CConverter& converter, std::string_view key) {
  if (key == "Collection") return converter.IsPDFA1();
  if (key == "MarkInfo") return converter.GetAnalysis().structureRemoved;
  // ISO 19005-2, 6.11: a reader need not meet any requirement beyond the standard.
  if (key == "Requirements") return !converter.IsPDFA1();
  return std::ranges::count(kSkippedKeys, key) != 0;
}

void CopyCatalogEntry(CConverter& converter, const CObjectPtr& catalog, std::string_view key, const CObjectPtr& value) {
  if (key == "AA") {
    converter.ReportEvent(PDF_M_PDFA_EVNT_AAREMOVED);
    converter.GetEmbeddedFiles().ReportFilesOfRemovedHolder(value);
  } else if (key == "OCProperties") {
    CopyOptionalContent(converter, catalog, value);
  } else if (key == "OutputIntents") {
    CopyOtherOutputIntents(converter, catalog, value);
  } else if (key == "AF") {
    CopyAssociatedFiles(converter, catalog, value);
  } else if (key == "OpenAction") {
    CopyOpenAction(converter, catalog, value);
  } else {
    CopyEntry(converter, catalog, key, value, GetChildRole(RoleCatalog, key));
  }
}

void CopyThreads(CConverter& converter, const CObjectPtr& catalog, const CObjectPtr& threads) {
  if (threads.IsNull()) return;
  const CObjectPtr copies = converter.GetOutputFile().CreateIndirectObject(MakeArray());
  // A Thread action may name a thread by its place here (ISO 32000-1, table 205): one that cannot be copied leaves a
  // null in its place, so that those after it keep theirs.
  int used = 0;
  for (const CObjectPtr& thread : threads.Elements()) {
    const CObjectPtr copy = CopyThread(converter, thread);
    copies.Add(copy);
    if (copy) used = copies.GetSize();
  }
  copies.SetSize(used);
  catalog.AddEntry("Threads", copies);
}

// An entry of a part of the document that names a page, an annotation or the catalog holds nothing of its kind, and its
// copy in that place fails the analysis. An entry that the standard does not know is only a reference, and keeps it.
bool NamesObjectOfItsOwnPlace(const CConverter& converter, std::string_view key, const CObjectPtr& value) {
  return (GetChildRole(RoleCatalog, key) != RoleNone || key == "AF") && IsCopiedInItsOwnPlace(converter, value);
}

// The items refer to the root as their parent, so it has to be an indirect object. A root that is no dictionary is one
// that readers pass over, as other entries of another type than their key takes.
void CopyOutlines(CConverter& converter, const CObjectPtr& catalog, const CObjectPtr& root) {
  if (!root.IsDictionary() || !HasTypeOfItsKey(GetCatalogKeys(), "Outlines", root)) return;
  if (NamesObjectOfItsOwnPlace(converter, "Outlines", root)) return;
  // A root that something else named first was copied there as what it was taken for, and is copied anew here.
  if (root.IsIndirect() && !FindInOutput(converter, root)) {
    return CopyEntry(converter, catalog, "Outlines", root, RoleOutlines);
  }
  const CObjectPtr copy = converter.GetOutputFile().CreateIndirectObject(MakeDictionary());
  const CObjectLockGuard lock(copy);
  CopyOutlineItem(converter, root, copy);
  catalog.AddEntry("Outlines", copy);
}

}  // namespace

bool CConverter::CopyDocumentParts() {
  PrepareObjectMap();
  const CStaticContextDescription where(m_contextStack, "catalog");
  CDocument& output = GetOutput();
  const CObjectPtr& source = GetInput().GetCatalog();
  const CObjectPtr& catalog = output.GetCatalog();
  const ZEB::CScopedValue holder(m_state.holder, source);
  ReportDamagedObject(source);

  for (const auto& [key, value] : source.Entries()) {
    if (IsDropped(*this, key)) {
      // The mark information goes with the structure, and so does the metadata it may have. The permissions go with
      // the signatures that they hold, and with the files within those.
      if (key == "MarkInfo") DropMetadata(value["Metadata"]);
      if (key == "Perms") m_embeddedFiles->ReportFilesOfRemovedHolder(value);
    } else if (HasTypeOfItsKey(GetCatalogKeys(), key, value) && !DropsLanguage(*this, key, value) &&
               !NamesObjectOfItsOwnPlace(*this, key, value)) {
      CopyCatalogEntry(*this, catalog, key, value);
    }
  }
  CopyThreads(*this, catalog, source["Threads"]);
  // The page tree is built anew, and its root keeps the metadata of the input's root.
  if (const CObjectPtr metadata = ConvertMetadata(source["Pages"]["Metadata"])) {
    catalog["Pages"].AddEntry("Metadata", metadata);
  }

  m_attachments->Associate(kAssociateDocument, catalog, output);
  m_attachments->EmbedInvoice(output);
  m_attachments->EmbedFiles(output);
  // An invoice whose file the target does not allow, or that was removed for the new one, is no longer announced.
  output.WithdrawInvoicesWithoutFile();

  RepairFieldHierarchy(*this);
  m_progress.structureTreeReached = true;
  if (!m_analysis.structureRemoved) {
    // ISO 32000-1, 14.7.2: the elements at the top of the tree name the root as their parent, which only a reference
    // can, so a root written within the catalog is copied as an object of its own.
    CObjectPtr root = source["StructTreeRoot"];
    if (root.IsDictionary() && !root.IsIndirect()) root = GetInputFile().CreateIndirectObject(root);
    CopyEntry(*this, catalog, "StructTreeRoot", root, RoleStructTreeRoot);
  }
  CopyOutlines(*this, catalog, source["Outlines"]);
  FillHeldStructureNodes();
  // Those two may have led to further widgets (an MCR names one as the owner of its stream). One left locked would
  // never be written, and every reference to it would be lost with it.
  RepairFieldHierarchy(*this);
  // The copy has ended: the files that only the left-out structure listed go with the document where the output keeps
  // them, and are reported lost where it does not.
  if (m_analysis.structureRemoved && IsPDFA3()) {
    m_embeddedFiles->AssociateFilesOfRemovedStructure(source["StructTreeRoot"], catalog);
  }
  if (m_analysis.structureRemoved) m_embeddedFiles->ReportFilesOfRemovedStructure(source["StructTreeRoot"]);
  // So are those within what the pages' Annots held that is no annotation, which the pages leave out.
  for (const CObjectPtr& element : GetInput().GetNonAnnotationsOfPages())
    m_embeddedFiles->ReportFilesOfNonAnnotation(element);
  // And those of the file specifications left out that no other one wrote.
  m_embeddedFiles->ReportUnwrittenFiles();
  return true;
}

}  // namespace PDF
