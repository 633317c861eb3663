// SPDX-License-Identifier: Apache-2.0
// The rewriting of a document that has been analysed: the passes before the copy, the copy, and the saving.

#include <algorithm>

#include "base/format.h"
#include "base/walk_guards.h"
#include "converter/attachments.h"
#include "converter/color/color_converter.h"
#include "converter/conversion_streams.h"
#include "converter/converter.h"
#include "converter/error_observer.h"
#include "converter/fonts/font_converter.h"
#include "pdf/document/metadata/metadata.h"
#include "pdf/document/page_tree.h"
#include "pdf/document/signature_fields.h"
#include "pdf/objects/indirect_object.h"
#include "pdf/objects/inherited_value.h"
#include "signatures/signature_data.h"
#include "streams/file_error.h"
#include "validator/validator.h"

namespace PDF {
namespace {

void CheckConvertible(const CDocument& input, const CCompliance& target) {
  if (input.GetPageCount() == 0) throw ZEB::CError(PDF_E_NOPAGES);
  if (input.NeedsRendering()) throw ZEB::CError(PDF_E_XFANEEDSRENDERING);
  if (target.part == 1 && input.IsPortableCollection()) throw ZEB::CError(PDF_E_COLLECTION);
}

bool HoldsCollection(const CDocument& input) {
  const CFile* wrapper = input.GetWrapperFile();
  return input.GetCatalog()["Collection"].IsDictionary() ||
         (wrapper && wrapper->GetRoot()["Collection"].IsDictionary());
}

// A tree with elements is lost when it goes, even where the analysis tied no content to it: readers still take the
// reading order, alternate texts and languages from the elements themselves. Kids that are no dictionaries (null,
// a number, a reference to nothing) are no elements, and a tree of only those loses nothing.
bool HoldsStructureElements(const CDocument& input) {
  const CObjectPtr kids = input.GetCatalog()["StructTreeRoot"]["K"];
  if (!kids.IsArray()) return kids.IsDictionary();
  for (const CObjectPtr& kid : kids.Elements()) {
    if (kid.IsDictionary()) return true;
  }
  return false;
}

// PDF/A-1 has no layers, so what a reader could have switched on would otherwise be lost. The default configuration,
// read afresh, decides what is off. Whether that shows a layer that the document uses.
bool ShowHiddenOptionalContent(const CConverter& converter, CDocument& input) {
  input.LoadOptionalContent();
  // Content that a membership dictionary shows because a group is hidden, such as one that shows while any of its
  // groups is off, is not to be lost by showing that group.
  input.KeepShownOptionalContentVisible();
  bool showsUsedLayer = false;
  for (int i = 0; i < input.GetOCGCount(); ++i) {
    COCG& group = *input.GetOCG(i);
    if (group.IsMissing() || group.IsOn() || group.IsLocked()) continue;
    if (std::ranges::any_of(group.GetRadioGroup(), &COCG::IsOn)) continue;
    group.SetState(true);
    showsUsedLayer = showsUsedLayer || converter.HasObjectMark(group.GetObject(), TObjectMark::OptionalContentUsed);
  }
  return showsUsedLayer;
}

}  // namespace

TConversionResult CConverter::ConvertDocument(const ZEB::CStreamPtr& output) {
  CheckConvertible(GetInput(), GetCompliance());
  TakeOverAnalysis();
  ReportDocumentLosses();

  CDocument& document = GetOutput();
  document.SetCompliance(GetCompliance().code);
  GetOutputFile().SetFileName(m_outputName);
  // The copied and the new objects go into object streams whenever the target's version has them (ISO 19005-2, 6.1.2
  // allows them), not only those that an object stream of the input held.
  const ObjectStreamGroup group = IsPDFA1() ? ObjectStreamGroup::None : ObjectStreamGroup::First;
  const COpenOptions options{
      .fileId = GetInputFile().GetStoredFileID()[0], .direct = true, .useObjectStreams = true, .newObjectGroup = group};
  if (!document.Create(output, options)) return FailToCreateOutput();
  SetObjectStreamGroup(group);
  ResetObjectMap();
  PrepareObjectMap();

  m_colors->SetOutputIntent();
  if (HasStamps() && !StartStamping(TStampMode::Copy)) return TConversionResult::OutputUnwritable;
  m_fonts->ConvertFonts();
  m_colors->ConvertColorants();
  m_attachments->PrepareAssociatedFiles(GetCompliance(), GetInput().GetPageCount());
  if (IsPDFA1()) m_state.hiddenLayersShown = ShowHiddenOptionalContent(*this, GetInput());

  if (!CopyConvertedDocument()) {
    Log(PDF_M_PDFA_STOPMSG, GetLastErrorMessage());
    return TConversionResult::Aborted;
  }
  if (m_validator->GetResults().appearanceCreationFailed) ReportEvent(PDF_M_PDFA_EVNT_APGENOTHER);

  AddConversionHistory();
  if (HasStamps()) RecordStamps();
  // The signing saves the document, so the history tells of the linearizing before it.
  if (GetLinearize()) document.GetMetadata().AddHistoryEvent(u"linearized");
  if (GetSignature() && !SignDocument(TSignedOutput::Converted)) return TConversionResult::Aborted;
  if (!document.Close()) {
    // An output that memory cut short ends the run as memory that runs out anywhere does.
    if (GetOutputFile().HasRunOutOfMemory()) ZEB::GetOutOfMemoryError().Throw();
    ZEB::ThrowWriteFailure(output, PDF_E_STOPPED);
  }
  return TConversionResult::Success;
}

void CConverter::TakeOverAnalysis() {
  const CAnalysisResults& results = m_validator->GetResults();
  const TDocumentFlags structure = results.documentFlags.Without(TDocumentFlag::TaggingMissing);
  m_analysis = {.marks = m_validator->TakeObjectFlags(),
                .structureTypes = m_validator->GetRoleMap(),
                .reduceNesting = results.graphicsStateNestingExceeded,
                .structureRemoved = structure != TDocumentFlag::MarkedContentSeen,
                .firstCreatedObject = m_validator->GetFirstCreatedObject()};
  SetDocumentHasText(results.hasUnicodeText);
  // The analysis is over: what the copy loads or repairs is no finding.
  GetInputFile().RemoveListener(m_validator.get());
}

// What is lost whatever the copy does.
void CConverter::ReportDocumentLosses() {
  const CAnalysisResults& results = m_validator->GetResults();
  if (results.hasSignature) ReportRemovedSignatures();
  for (const std::u16string& name : results.colorantConflicts) ReportEvent(PDF_M_PDFA_EVNT_CLRCOLL, {{"name", name}});
  if (IsPDFA1() && HoldsCollection(GetInput())) ReportEvent(PDF_M_PDFA_EVNT_CHGINITIAL);
  if (m_analysis.structureRemoved &&
      (results.documentFlags.Has(TDocumentFlag::MarkedContentSeen) || HoldsStructureElements(GetInput()))) {
    ReportEvent(PDF_M_PDFA_EVNT_STRUCTREMOVED);
  }
}

void CConverter::ReportRemovedSignatures() {
  CDocument& input = GetInput();
  for (int i = 0; i < input.GetSignatureFieldCount(); ++i) {
    const CObjectPtr object = input.GetSignatureField(i);
    const CSignatureFieldInfo field = LoadSignatureField(input, object);
    if (!field.isSigned) continue;
    NoteReportedSignature(object["V"]);
    const bool isVisible = field.rect.GetWidth() != 0 && field.rect.GetHeight() != 0;
    const ZEB::CScopedValue page(m_state.page, isVisible ? std::max(field.pageNumber, 0) : 0);
    ReportEvent(PDF_M_PDFA_EVNT_SIGREMOVE, {{"signature", DescribeSignature(field).value_or(u"signature")}});
  }
  // The catalog's permissions, which the copy leaves out, hold the usage rights signatures, and the DocMDP signature,
  // which a signed field reports where it is that field's value.
  for (const auto& [key, kind] : kPermissionSignatures) {
    const CObjectPtr signature = input.GetCatalog()["Perms"][key];
    if (!signature.IsDictionary() || !NoteReportedSignature(signature)) continue;
    const CString value = signature["Contents"].GetStringValue();
    CSignatureFieldInfo removed{.kind = kind, .isSigned = true};
    removed.name = signature["Name"].GetText();
    removed.signatureValue.assign(value.begin(), value.end());
    ReportEvent(PDF_M_PDFA_EVNT_SIGREMOVE, {{"signature", DescribeSignature(removed).value_or(u"signature")}});
  }
}

bool CConverter::NoteReportedSignature(const CObjectPtr& signature) {
  return !signature.IsIndirect() || m_state.reportedSignatures.Visit(signature.GetObjNumber());
}

void CConverter::ReportUnlistedSignature(const CObjectPtr& widget) {
  CObjectPtr holder;
  ZEB::CVisitedSet<CObjectPtr> visited;
  for (CObjectPtr field = widget; field.IsDictionary() && visited.Visit(field); field = field["Parent"]) {
    if (field.Has("V")) {
      holder = field;
      break;
    }
  }
  if (!holder) return;
  // A direct widget is in no list of fields, and is met once; a field is reported once for all its widgets.
  CDocument& input = GetInput();
  if (holder.IsIndirect()) {
    if (!m_state.signedWidgetFields.Visit(holder.GetObjNumber())) return;
    for (int i = 0; i < input.GetSignatureFieldCount(); ++i) {
      if (input.GetSignatureField(i).GetObjNumber() == holder.GetObjNumber()) return;
    }
  }
  if (!NoteReportedSignature(holder["V"])) return;
  const CSignatureFieldInfo field = LoadSignatureField(input, holder);
  ReportEvent(PDF_M_PDFA_EVNT_SIGREMOVE, {{"signature", DescribeSignature(field).value_or(u"signature")}});
}

// The pages have been copied, and with them every signed widget that a page shows: what is left of the form's signed
// fields is lost without a widget to tell of it. The list of signature fields reports those of their own type that are
// objects of their own, whether a page shows them or not.
void CConverter::ReportSignaturesOfNoPage() {
  CDocument& input = GetInput();
  const ZEB::CScopedValue page(m_state.page, 0);
  ZEB::CVisitedSet<CObjectPtr> visited;
  std::vector<CObjectPtr> pending;
  const auto push = [&pending](const CObjectPtr& array) {
    const size_t start = pending.size();
    for (const CObjectPtr& element : array.Elements()) pending.push_back(element);
    std::reverse(pending.begin() + start, pending.end());
  };
  for (push(input.GetCatalog()["AcroForm"]["Fields"]); !pending.empty();) {
    const CObjectPtr field = pending.back();
    pending.pop_back();
    if (!field.IsDictionary() || !visited.Visit(field)) continue;
    push(field["Kids"]);
    const bool isListed = field.IsIndirect() && field["FT"].IsName();
    if (isListed || !field["V"].IsDictionary() || !GetInheritedFieldValue(field, "FT").EqualsName("Sig")) continue;
    if (field.IsIndirect() && !m_state.signedWidgetFields.Visit(field.GetObjNumber())) continue;
    if (!NoteReportedSignature(field["V"])) continue;
    ReportEvent(PDF_M_PDFA_EVNT_SIGREMOVE,
                {{"signature", DescribeSignature(LoadSignatureField(input, field)).value_or(u"signature")}});
  }
}

bool CConverter::CopyConvertedDocument() {
  const CObjectPtr& catalog = GetOutput().GetCatalog();
  const ZEB::CScopedValue holder(m_state.afHolder, catalog);
  GetOutputFile().SetMappedObject(&GetInputFile(), GetInput().GetCatalog().GetObjNumber(), catalog.GetObjNumber());
  const CErrorObserver observer(*this);
  const CInheritedFieldValues inherited(&GetInputFile());
  const CInheritedPageAttributes pageAttributes(&GetInputFile());
  {
    const ZEB::CScopedValue role(m_state.role, RoleDocumentMetadata);
    const CDocumentMetadataContextDescription where(m_contextStack);
    // The output's metadata grow from the bytes of the input's stream, which a reader that follows its file ignores.
    ReportExternalData(GetInput().GetCatalog()["Metadata"]);
    CopyDocumentMetadata();
    ReportDamagedInfo();
  }
  ReportDamagedPageTree();
  if (!CopyPages(1, GetInput().GetPageCount()) || !CopyDocumentParts()) return false;
  ReportUnsaidDamage();
  ReportSignaturesOfNoPage();
  ReportDroppedMetadata();
  return true;
}

// The output has the pages that the walk of the page tree found. Where the input's tree promised others, a reader of
// the input may have shown them, or blank pages in their place.
void CConverter::ReportDamagedPageTree() {
  CBTree& pages = *GetInput().GetPageTree();
  const CObjectPtr declaredCount = GetInput().GetCatalog()["Pages"]["Count"];
  if (pages.GetSkippedNodeCount() > 0) {
    GetInputFile().ReportError(PDF_E_PAGEKIDS);
  } else if (declaredCount.IsInteger() && declaredCount.GetIntegerValue() != pages.GetPageCount()) {
    GetInputFile().ReportError(PDF_E_PAGECOUNT);
  }
  // Such a page is copied blank.
  if (pages.GetUnreadablePageCount() > 0) GetInputFile().ReportError(PDF_E_PAGE);
  ReportObjectLosses();
}

// A token that the reading of the Info dictionary passed over was an entry of it, or the value of one, such as a Title
// whose hexadecimal string holds a byte that is no digit. Neither side of the metadata can keep it.
void CConverter::ReportDamagedInfo() { ReportDamagedObject(GetInputFile().GetInfo()); }

void CConverter::AddConversionHistory() {
  std::u16string text = u"Converted to " + std::u16string(GetCompliance().GetNameW());
  if (m_conversionErrors != 0) text += u":\n";
  for (const auto& [category, messageCode] : GetCategoryLines()) {
    if (m_conversionErrors & category) text += ZEB::FormatW(ZEB::GetMessageText(messageCode), "-");
  }
  GetOutput().GetMetadata().AddHistoryEvent(u"converted", text);
}

bool CConverter::StartStamping(TStampMode mode) {
  Log(PDF_M_PDFA_STAMP);
  if (PrepareStamps(mode)) return true;
  Log(PDF_M_PDFA_STAMPERR, GetLastErrorMessage());
  return false;
}

bool CConverter::SignDocument(TSignedOutput output) {
  const bool isCopy = output == TSignedOutput::UnchangedCopy;
  const size_t maxSelectorLength = isCopy ? ZEB::kMaxMessageLength : ZEB::kMaxMessageLength / 2;
  Log(PDF_M_PDFA_SIGNATURE, FormatCertificateSelector(*GetSignature()).substr(0, maxSelectorLength));
  if (isCopy) CopyDocumentMetadata();
  if (Sign(*GetSignature())) return true;
  Log(PDF_M_PDFA_SIGERROR, GetLastErrorMessage());
  GetOutput().Close();
  return false;
}

}  // namespace PDF
