// SPDX-License-Identifier: Apache-2.0
#include <algorithm>

#include "pdf/document/document.h"
#include "pdf/document/signature_fields.h"
#include "validator/object_reading.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;

// Each rule names a key, the object types it accepts joined by |, and optionally a fixed value or
// the PDF version that introduced it. Entries such as Metadata, OCProperties, AF, Collection and
// Perms are not listed here; OnCatalog passes them to checks of their own.
constexpr CKeyRule kCatalogKeys[] = {
    {"Type", Name | Required, Is("Catalog")},
    {"Version", Name, Since(ePDF14)},
    {"Pages", Dictionary | Required | Indirect},
    {"PageLabels", Dictionary, Since(ePDF13)},
    {"Names", Dictionary, Since(ePDF12)},
    {"Dests", Dictionary, Since(ePDF11)},
    {"ViewerPreferences", Dictionary, Since(ePDF12)},
    {"PageLayout", Name},
    {"PageMode", Name},
    {"Outlines", Dictionary | Indirect},
    {"Threads", Array | Indirect, Since(ePDF11)},
    {"OpenAction", Array | Dictionary, Since(ePDF11)},
    {"StructTreeRoot", Dictionary, Since(ePDF13)},
    {"MarkInfo", Dictionary, Since(ePDF14)},
};

// Only types and versions are ruled here. That Marked has to be true is a matter of level A and is
// tested in CheckTagging.
constexpr CKeyRule kMarkInfoKeys[] = {
    {"Marked", Boolean},
    {"UserProperties", Boolean, Since(ePDF16)},
    {"Suspects", Boolean, Since(ePDF16)},
};

constexpr CKeyRule kCollectionKeys[] = {
    {"Type", Name, Is("Collection")}, {"Schema", Dictionary}, {"D", String}, {"View", Name}, {"Sort", Dictionary},
};

// The other entries of a schema are fields whose keys the document chooses, so they cannot be
// listed; CheckCollection runs each of them against kCollectionFieldKeys.
constexpr CKeyRule kCollectionSchemaKeys[] = {{"Type", Name, Is("CollectionSchema")}};

constexpr CKeyRule kCollectionFieldKeys[] = {
    {"Type", Name, Is("CollectionField")},
    {"Subtype", Name | Required},
    {"N", String | Required},
    {"O", Integer},
    {"V", Boolean},
    {"E", Boolean},
};

constexpr CKeyRule kCollectionSortKeys[] = {
    {"Type", Name, Is("CollectionSort")},
    {"S", Name | Array},
    {"A", Boolean | Array},
};

// ISO 19005-2, 6.1.12.
constexpr std::string_view kProhibitedSignatureReferenceKeys[] = {"DigestLocation", "DigestMethod", "DigestValue"};

// True at the first group that exists and is switched off. A missing group hides nothing and is
// passed over, and a document without groups gives false.
bool HasHiddenGroup(const CDocument& document) {
  for (int i = 0; i < document.GetOCGCount(); ++i) {
    const COCG& group = *document.GetOCG(i);
    if (!group.IsMissing() && !group.IsOn()) return true;
  }
  return false;
}

}  // namespace

// The tables are local to this file, so code elsewhere reaches them through these getters.
TKeyTable GetCatalogKeys() { return kCatalogKeys; }
TKeyTable GetCollectionKeys() { return kCollectionKeys; }
TKeyTable GetCollectionSchemaKeys() { return kCollectionSchemaKeys; }
TKeyTable GetCollectionFieldKeys() { return kCollectionFieldKeys; }
TKeyTable GetCollectionSortKeys() { return kCollectionSortKeys; }

// The order matters: content is checked against the structure tree, the output intent and the schemas of the document.
bool CValidator::OnCatalog(const CObjectPtr& catalog) {
  const CObjectNumberGuard guard(m_objectNumber, catalog);
  const CStaticContextDescription context(m_contexts, "catalog");
  CheckKeys(kCatalogKeys, catalog);
  // The index is built before any check below runs; a document without a page tree goes on without
  // one.
  if (CBTree* pages = GetDocument().GetPageTree()) pages->BuildObjectIndex();

  CheckCatalogActions(catalog);
  // A metadata stream is checked in every document, but its absence is reported for PDF/A alone. A
  // false result from OnMetadata ends the whole catalog check.
  if (const CObjectPtr metadata = catalog["Metadata"]; IsPresent(metadata)) {
    if (!OnMetadata(metadata)) return false;
  } else if (m_compliance.isPdfA) {
    Report(PDF_W_KEYREQ, TIssue::Metadata, {{"key", "Metadata"}});
  }
  CheckCatalogOptionalContent(catalog["OCProperties"]);
  CheckObjectKeys(kMarkInfoKeys, catalog["MarkInfo"]);
  if (m_compliance.level == ConformanceLevel::A) CheckTagging(catalog);
  if (m_compliance.part >= 2) CheckInteractiveFeatures(catalog);

  CheckAssociatedFiles(catalog["AF"]);
  if (m_compliance.code >= ePDF17) CheckCollection(catalog["Collection"]);
  CheckEmbeddedFiles(catalog["Names"]["EmbeddedFiles"]);
  if (!OnStructTreeRoot(catalog["StructTreeRoot"])) return false;
  const CObjectPtr permissions = catalog["Perms"];
  // One permission entry that is a dictionary is enough to mark the document as signed; entries of
  // another type do not count.
  if (std::ranges::any_of(kPermissionSignatures, [&permissions](const CPermissionSignature& signature) {
        return permissions[signature.key].IsDictionary();
      })) {
    m_results.hasSignature = true;
  }

  // The && chain fixes the order and stops at the first false: if the output intents fail, the
  // pages, the form and the outlines are not visited.
  return OnOutputIntents(catalog["OutputIntents"]) && CheckPageTree(catalog["Pages"]) &&
         OnAcroForm(catalog["AcroForm"]) && OnOutlines(catalog["Outlines"]);
}

void CValidator::CheckCatalogActions(const CObjectPtr& catalog) {
  if (m_compliance.isPdfA) {
    ReportIfPresent(catalog["Names"], "JavaScript", TIssue::Actions);
    ReportIfPresent(catalog, "AA", TIssue::Actions);
  }
  // In PDF/A the AA entry has already been reported as a whole, yet its actions are still walked
  // so that defects inside them are found too.
  CheckAdditionalActions(catalog["AA"]);

  const CObjectPtr openAction = catalog["OpenAction"];
  // A dictionary is an action. Whatever else stands here, an absent entry included, goes to
  // CheckDestination.
  if (openAction.IsDictionary()) {
    OnAction(openAction);
  } else {
    CheckDestination(openAction);
  }
}

// Part 1 forbids the entry whatever it holds, so its content is not examined there. Otherwise it
// is checked from PDF 1.5 on; in a PDF 1.4 file outside part 1 it passes without a report.
void CValidator::CheckCatalogOptionalContent(const CObjectPtr& properties) {
  if (!IsPresent(properties)) return;
  if (m_compliance.part == 1) {
    // Dropping the layers would show what is hidden now.
    if (HasHiddenGroup(GetDocument())) m_results.upgradeHint = true;
    Report(PDF_W_KEYPROHIB, TIssue::OptionalContent, {{"key", "OCProperties"}});
  } else if (m_compliance.code >= ePDF15) {
    CheckOCProperties(properties);
  }
}

// ISO 19005-1, 6.8.
void CValidator::CheckTagging(const CObjectPtr& catalog) {
  // Sets the flag together with the report, so that no missing piece of tagging is reported
  // without TaggingMissing. The Lang message below bypasses it because a language is only
  // recommended.
  const auto reportMissing = [this](uint32_t code, ZEB::TErrorProperties properties) {
    m_results.documentFlags.Set(TDocumentFlag::TaggingMissing);
    Report(code, TIssue::Structure, properties);
  };
  const CObjectPtr marked = catalog["MarkInfo"]["Marked"];
  if (!IsPresent(marked)) {
    // Names the outermost key that is absent: MarkInfo if there is no such dictionary, Marked if
    // the dictionary is there without it.
    reportMissing(PDF_W_KEYREQ, {{"key", IsPresent(catalog["MarkInfo"]) ? "Marked" : "MarkInfo"}});
  } else if (!marked.IsBoolean() || !marked.GetBooleanValue()) {
    reportMissing(PDF_W_VALREQ, {{"key", "Marked"}, {"v1", "false"}, {"v2", "true"}});
  }
  if (!IsPresent(catalog["Lang"])) Report(PDF_I_KEYRECOMM, TIssue::Structure, {{"key", "Lang"}});
  CheckLanguage(catalog);
  // An entry of any other type counts as missing, just as an absent one does.
  if (!catalog["StructTreeRoot"].IsDictionary()) reportMissing(PDF_W_KEYREQ, {{"key", "StructTreeRoot"}});
}

// What PDF 1.5 to 1.7 have added and ISO 19005-2 forbids (6.1.12, 6.4.2, 6.10, 6.11).
void CValidator::CheckInteractiveFeatures(const CObjectPtr& catalog) {
  // DocMDP and UR3 are the only keys accepted here. For DocMDP the signature references are
  // searched for the digest keys as well; any other key is reported by its name.
  for (const auto& [key, permission] : catalog["Perms"].Entries()) {
    if (key == "DocMDP") {
      for (const CObjectPtr& reference : permission["Reference"].Elements()) {
        const CObjectNumberGuard guard(m_objectNumber, reference);
        for (const std::string_view prohibited : kProhibitedSignatureReferenceKeys) {
          ReportIfPresent(reference, prohibited, TIssue::PdfReference);
        }
      }
    } else if (key != "UR3") {
      Report(PDF_W_KEYPROHIB, TIssue::PdfReference, {{"key", key}});
    }
  }
  ReportIfPresent(catalog["Names"], "AlternatePresentations", TIssue::PdfReference);
  ReportIfPresent(catalog, "Requirements", TIssue::PdfReference);
  ReportIfPresent(catalog, "NeedsRendering", TIssue::Appearances);
}

void CValidator::CheckCollection(const CObjectPtr& collection) {
  const CObjectNumberGuard guard(m_objectNumber, collection);
  const CStaticContextDescription context(m_contexts, "collection");
  CheckKeys(kCollectionKeys, collection);
  CheckObjectKeys(kCollectionSchemaKeys, collection["Schema"]);
  for (const auto& [key, field] : collection["Schema"].Entries()) {
    // Type is the one entry of the schema that is not a field, and the schema table has covered it
    // already.
    if (key != "Type") CheckObjectKeys(kCollectionFieldKeys, field);
  }
  CheckObjectKeys(kCollectionSortKeys, collection["Sort"]);
}

}  // namespace PDF
