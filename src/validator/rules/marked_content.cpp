// SPDX-License-Identifier: Apache-2.0
#include "base/trace.h"
#include "validator/content_validator.h"
#include "validator/object_reading.h"
#include "validator/validator.h"

namespace PDF {
namespace {

constexpr std::string_view kConverterComponent = "CNV";

// Also a file specification alone, which the conversion writes in an array.
bool IsFileSpecificationList(const CObjectPtr& list) {
  return (list.IsArray() ? list[0] : list)["Type"].EqualsName("Filespec");
}

}  // namespace

void CContentValidator::BeginMarkedContent(std::string_view tag, TOperands properties) {
  const int outerDepth = GetMarkedContentDepth();
  CContentTraverser::BeginMarkedContent(tag, properties);
  if (outerDepth == kMaxMarkedContentDepth) {
    m_validator.Report(PDF_E_MCSTACK, TIssue::PdfReference);
    return NoteBeyondLimit(tag, properties);
  }
  m_actualText[outerDepth + 1] = m_actualText[outerDepth];

  const CObjectPtr list = ResolvePropertyList(properties);
  CheckPropertyListName(tag, properties, list);
  if (!list) return;
  if (tag == "OC") {
    m_validator.MarkOptionalContent(list);
  } else if (tag == "AF") {
    if (IsFileSpecificationList(list)) m_validator.CheckAssociatedFiles(list);
  } else if (tag == "Span" && m_compliance.level == ConformanceLevel::A) {
    NoteActualText(list);
  }
  m_validator.CheckLanguage(list);
  if (const CObjectPtr mcid = list["MCID"]; m_validator.m_checkStructure && mcid.IsInteger()) {
    CheckMCID(mcid.GetIntegerValue());
  }
  if (IsPresent(list["Metadata"])) m_validator.OnMetadataStream(list["Metadata"]);
}

// A sequence past the limit is not opened, and the conversion cannot write it, but readers know no limit. Its layer
// is marked as used, so that a PDF/A-1 copy shows it with a report where a reader could switch it on, as it does a
// shallower one. Its structure link is lost; the link is followed all the same, so that content tagged that deep
// counts as tagged, and its loss is a fault against the conventions that removes the structure with a report, as a
// link that cannot be followed does.
void CContentValidator::NoteBeyondLimit(std::string_view tag, TOperands properties) {
  if (!m_validator.m_switches.converterMode || (tag != "OC" && !m_validator.m_checkStructure)) return;
  const CObjectPtr list = ResolvePropertyList(properties);
  if (tag == "OC" && list) m_validator.MarkOptionalContent(list);
  const CObjectPtr mcid = list["MCID"];
  if (!m_validator.m_checkStructure || !mcid.IsInteger()) return;
  // The replacement text of that sequence covers nothing of the enclosing one.
  const bool enclosingActualText = m_actualText[kMaxMarkedContentDepth];
  CheckMCID(mcid.GetIntegerValue());
  m_actualText[kMaxMarkedContentDepth] = enclosingActualText;
  m_validator.m_results.documentFlags.Set(TDocumentFlag::StructureProblem);
}

void CContentValidator::MarkPoint(std::string_view tag, TOperands properties) {
  const CObjectPtr list = ResolvePropertyList(properties);
  CheckPropertyListName(tag, properties, list);
  // Files are associated with a sequence, never with a point.
  if (tag == "AF" && m_compliance.part == 3 && IsFileSpecificationList(list)) {
    m_validator.Report(PDF_W_VALPROHIB, TIssue::PdfReference,
                       {{"key", "AF"}, {"val", "of a file specification dictionary"}});
  }
  m_validator.CheckLanguage(list);
  if (IsPresent(list["Metadata"])) m_validator.OnMetadataStream(list["Metadata"]);
}

void CContentValidator::EndMarkedContent() {
  if (GetMarkedContentDepth() == 0 && m_validator.m_switches.converterMode) {
    m_validator.Report(SVAL_E_MCSTACK, TIssue::PdfReference);
  }
  CContentTraverser::EndMarkedContent();
}

CObjectPtr CContentValidator::ResolvePropertyList(TOperands properties) {
  if (properties.empty()) return {};
  const std::optional<std::string_view> name = GetPropertiesName(properties);
  if (!name) return OperandsToObject(this, properties);
  // A named list is a resource like any other, which content without resources of its own borrows.
  return UseResource("Properties", *name);
}

// The name must be that of a property list of the content's resources: a dictionary, or under AF the array of the
// files that it associates (ISO 32000-2, 14.13.6). The content of a form, pattern, glyph or appearance with resources
// of its own names only those (ISO 32000-1, 7.8.3 and 14.6.2); a name that only the page answers is taken for a
// resource inherited from it (ISO 19005-2, 6.2.2), and one that nothing answers names nothing.
void CContentValidator::CheckPropertyListName(std::string_view tag, TOperands properties, const CObjectPtr& list) {
  const std::optional<std::string_view> name = GetPropertiesName(properties);
  if (!name) return;
  if (!IsPresent(list)) return m_validator.Report(PDF_E_KEYREQ, TIssue::PdfReference, {{"key", *name}});
  if (!list.IsDictionary() && !(tag == "AF" && list.IsArray())) {
    m_validator.Report(PDF_E_VALTYPE, TIssue::PdfReference, {{"key", *name}, {"type", "dictionary"}});
  }
}

void CContentValidator::NoteActualText(const CObjectPtr& dictionary) {
  if (const CObjectPtr text = dictionary["ActualText"]; IsPresent(text)) {
    m_actualText[GetMarkedContentDepth()] = text.IsString();
  }
}

void CContentValidator::CheckMCID(int mcid) {
  const CObjectPtr element = m_structure.elements[mcid];
  if (!m_validator.m_switches.converterMode) return NoteActualText(element);

  if (m_structParent) {
    return m_validator.ReportStructureProblem(SVAL_E_VALTYPE, {{"key", "in ParentTree"}, {"type", "array for MCID"}});
  }
  if (!m_structure.elements) return CheckClaimedMCID(mcid);
  if (mcid < 0 || mcid >= m_structure.elements.GetSize()) {
    return m_validator.ReportStructureProblem(SVAL_W_INVMCID, {{"mcid", mcid}});
  }

  NoteActualText(element);
  if (!element.IsIndirect() || !m_validator.TestObjectFlags(element.GetObjNumber(), TObjectMark::StructElement)) {
    m_validator.ReportStructureProblem(SVAL_W_NOTINSTRUCTTREE);
  } else if (!m_validator.m_memory.structureIndex.HasMarkedContentReference(element, m_structure, mcid)) {
    m_validator.ReportStructureProblem(SVAL_W_NOMCR, {{"mcid", mcid}});
  } else {
    m_referenceExpected = false;
    m_validator.m_results.documentFlags.Set(TDocumentFlag::MarkedContentSeen);
  }
}

// Content without StructParents has no ParentTree entry. An element of the tree that lists its marked content under
// the page, and for a form under the stream (ISO 32000-1, 14.7.4.2), ties it to the structure all the same: readers
// find it so, and the conversion keeps both. Marked content that no element lists stays without structure. The
// element's ActualText does not reach the content this way: readers find replacement text for content only through
// the ParentTree, so private-use characters there still need text of their own.
void CContentValidator::CheckClaimedMCID(int mcid) {
  const CObjectPtr element = m_validator.m_memory.structureIndex.FindClaimingElement(m_structure, mcid);
  if (!element) return ZEB::TraceInfo(kConverterComponent, "Ignore MCID because of missing StructParents.");
  m_validator.m_results.documentFlags.Set(TDocumentFlag::MarkedContentSeen);
}

}  // namespace PDF
