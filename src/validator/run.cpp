// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <new>
#include <optional>

#include "base/lazy_library.h"
#include "base/scoped_value.h"
#include "base/walk_guards.h"
#include "pdf/document/document.h"
#include "pdf/objects/inherited_value.h"
#include "validator/object_reading.h"
#include "validator/validator.h"
#include "xmp/schema/pool.h"

namespace PDF {
namespace {

// While the file is read for the analysis, and the initial document that opening it may find.
class CNumberLimitsReported {
 public:
  explicit CNumberLimitsReported(CDocument& document) : m_document(document) {
    m_document.GetFile()->SetReportsNumberLimits(true);
  }
  CNumberLimitsReported(const CNumberLimitsReported&) = delete;
  CNumberLimitsReported& operator=(const CNumberLimitsReported&) = delete;
  ~CNumberLimitsReported() {
    m_document.GetFile()->SetReportsNumberLimits(false);
    if (CFile* wrapper = m_document.GetWrapperFile()) wrapper->SetReportsNumberLimits(false);
  }

 private:
  CDocument& m_document;
};

}  // namespace

std::optional<CCompliance> CValidator::ReadClaim(const ZEB::CStreamPtr& stream, const CTextString& password) {
  CDocument document;
  document.SetOpenInitialDocument(false);
  if (!document.LoadParts(stream, password)) return std::nullopt;
  const CCompliance& claim = document.GetPDFAIdentification();
  return claim.isPdfA ? claim : CCompliance();
}

bool CValidator::Analyze(const ZEB::CStreamPtr& stream, const CTextString& password, TPDFCompliance compliance) {
  m_compliance = compliance != ePDFUnk ? compliance : ReadClaim(stream, password).value_or(CCompliance());
  m_verdict = {};
  m_results = {};
  m_marks.Clear();
  m_hasRun = false;
  m_switches.stopOnFirstFinding = false;

  CDocument& document = GetDocument();
  CFile& file = *document.GetFile();
  file.SetCompliance(m_compliance, m_switches.converterMode ? StructureChecks::On : StructureChecks::Off);
  // Before PDF 1.7 there are no portable collections, and the document that one shows first stands for it.
  document.SetOpenInitialDocument(m_compliance.code < ePDF17);
  if (m_compliance.isPdfA) file.AddListener(this);
  const CNumberLimitsReported numbers(document);

  if (ZEB::CErrorHandler* handler = ZEB::GetErrorHandler(this)) handler->ClearCodes();
  m_observer.Attach();
  const CStaticContextDescription context(m_contexts, "file");
  const ZEB::CDynamicContextGuard current(this);

  const bool opened = document.LoadParts(stream, password);
  m_verdictAfterOpening = m_verdict;
  // Objects read while opening, such as the catalog, are not read again by the run: what they tell stays.
  m_resultsAfterOpening = m_results;
  // What was loaded from a wrapper says nothing about the objects of the document in it.
  m_marksAfterOpening = document.GetWrapperFile() ? CObjectMarks() : m_marks;
  if (opened && m_compliance.code != ePDFUnk) return true;

  if (opened) ReportError(PDF_E_INVCOMPLIANCE);
  m_observer.Detach();
  return false;
}

bool CValidator::Complete() {
  BeginRun();
  {
    const ZEB::CScopeExit detach([this] { m_observer.Detach(); });
    const CNumberLimitsReported numbers(GetDocument());
    // Without a handler no finding would arrive, and any file would seem to conform.
    if (!m_observer.Attach() || !RunChecks()) {
      m_verdict.conforms = false;
      m_verdict.hasFindings = true;
      return false;
    }
    if (!m_verdict.conforms) ReportError(PDF_E_CONFORMANCE);
  }

  std::vector<std::u16string>& colorants = m_results.colorantConflicts;
  std::ranges::sort(colorants);
  colorants.erase(std::ranges::unique(colorants).begin(), colorants.end());
  WriteReport();
  return m_verdict.conforms;
}

void CValidator::Reset() {
  if (ZEB::CErrorHandler* handler = ZEB::GetErrorHandler(this)) handler->ClearCodes();
  m_observer.Detach();
  m_memory = {};
  m_observer.Clear();
  m_marks.Clear();
  m_structureTypes.clear();
  m_fontTable.clear();
  GetDocument().GetFile()->RemoveListener(this);
  if (CFile* wrapper = GetDocument().GetWrapperFile()) wrapper->RemoveListener(this);
}

void CValidator::BeginRun() {
  CFile& file = *GetDocument().GetFile();
  if (m_compliance.code == ePDFUnk) m_compliance = file.GetCompliance();
  if (m_compliance.code == ePDFUnk) m_compliance = ePDF14;

  m_verdict = m_verdictAfterOpening;
  m_marks = m_marksAfterOpening;
  m_results = m_resultsAfterOpening;
  m_memory = {};
  m_structureTypes.clear();
  m_pageNumber = 0;
  m_firstCreatedObject = std::numeric_limits<int>::max();
  m_countNumericLimits = true;
  m_checkStructure = false;
  m_outputIntentProfile = {};
  m_outputIntentColorSpace = nullptr;
  m_documentSchemas = {};
  ResetResourceChecks();

  // The flaws of an object's syntax show only while it is read.
  if (std::exchange(m_hasRun, true)) {
    for (int number = 1; number < file.GetObjectCount(); ++number) {
      if (!TestObjectFlags(number, TObjectMark::Loaded)) file.GetObject(number).Unload();
    }
  }
  if (m_compliance.isPdfA) file.AddListener(this);
}

bool CValidator::RunChecks() {
  const ZEB::CDynamicContextGuard current(this);
  const CInheritedFieldValues inherited(GetDocument().GetFile());
  const CInheritedPageAttributes pageAttributes(GetDocument().GetFile());
  try {
    const ZEB::CScopedValue walking(m_walking, true);
    if (!Walk()) return false;
    CheckAfterWalk();
    return true;
  } catch (const ZEB::CMissingLibraryError&) {
    throw;
  } catch (const ZEB::IError& error) {
    // A walk that memory cut short has no verdict to give.
    if (error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE) throw;
    ReportError(error);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    ReportError(PDF_E_STOPPED);
  }
  m_verdict.conforms = false;
  return true;
}

bool CValidator::Walk() {
  CFile& file = *GetDocument().GetFile();
  return OnFile(file) && OnEncrypt(file.GetEncryptEntry()) && OnInfo(file.GetInfo()) && OnCatalog(file.GetRoot()) &&
         OnWalkEnd();
}

void CValidator::CheckAfterWalk() {
  if (m_compliance.isPdfA) {
    SweepUnvisitedObjects();
    CheckOutsideTheWalk();
  }
  if (m_compliance.level == ConformanceLevel::A && m_switches.converterMode &&
      !m_results.documentFlags.Has(TDocumentFlag::MarkedContentSeen)) {
    Report(SVAL_W_NOTMARKED, TIssue::Structure);
  }
  CheckFontsAfterWalk();
  if (m_compliance.part == 3) CheckFilesAreAssociated();
}

// The rules on syntax and filters hold for every object of the file, used or not.
void CValidator::SweepUnvisitedObjects() {
  CFile& file = *GetDocument().GetFile();
  for (int number = 1, count = file.GetObjectCount(); number < count; ++number) {
    if (TestObjectFlags(number, TObjectMark::Loaded)) continue;
    const CObjectPtr object = file.GetObject(number);
    const CObjectNumberGuard guard(m_objectNumber, object);
    if (object.IsStream()) ReadAndDiscard(object.GetDecodedStream());
    object.Unload();
  }
}

// ISO 32000-1, 14.3.2: any dictionary of the document may have metadata, and what holds for that of a page holds for
// that of an outline, an optional content group or a resource dictionary alike. The walk has met these dictionaries,
// but only some of them are known to carry metadata. It meets a file specification only under the keys that it knows
// as well. One pass over what is written into each object that was read, by the walk or by the sweep, checks both.
void CValidator::CheckOutsideTheWalk() {
  CFile& file = *GetDocument().GetFile();
  const CObjectPtr root = file.GetRoot();
  // Whether they are checked is asked when the first one is met: most files have none, and the answer may take a
  // reading of the document's metadata.
  std::optional<bool> checksFileSpecifications;
  for (int number = 1, count = file.GetObjectCount(); number < count; ++number) {
    if (!TestObjectFlags(number, TObjectMark::Loaded)) continue;
    const CObjectPtr object = file.GetObject(number);
    const CObjectNumberGuard guard(m_objectNumber, object);
    // The metadata of the catalog is that of the document, which has rules of its own; a dictionary written into the
    // catalog has metadata as any other.
    const bool isCatalog = root.IsIndirect() && root.GetObjNumber() == number;
    ForEachWrittenValue(object, [&](const CObjectPtr& written) {
      if (!isCatalog || !written.IsIndirect()) CheckMetadataOf(written);
      if (!IsUncheckedFileSpecification(written)) return;
      if (!checksFileSpecifications) checksFileSpecifications = ChecksFileSpecificationsOutsideTheWalk();
      if (*checksFileSpecifications) CheckFileSpecification(written);
    });
  }
}

// The metadata of a dictionary or a stream that has not been checked yet.
void CValidator::CheckMetadataOf(const CObjectPtr& value) {
  if (!value.IsDictionary() && !value.IsStream()) return;
  const CObjectPtr metadata = value["Metadata"];
  if (metadata.IsStream() && metadata.IsIndirect() && !m_memory.metadata.contains(metadata.GetObjNumber())) {
    OnMetadataStream(metadata);
  }
}

void CValidator::WriteReport() {
  if (m_switches.writeDetails) {
    m_observer.SetSortOrder(CErrorRecorder::SortOrder::ByArrival);
    for (const CErrorRecord* record : m_observer.GetRecords()) {
      ReportMessage(PDF_M_VAL_ERRORTEMPLATE, record->fileName, record->pageNumber, record->objectNumber, record->code,
                    record->message, record->count);
    }
  }
  if (m_switches.writeSummary) {
    const uint32_t issues = GetIssueCategories().GetBits();
    for (int bit = 0; bit < kPublicIssueCount; ++bit) {
      if (issues & (1u << bit)) ReportMessage(PDF_M_VAL_CONFCAT_1 + bit);
    }
  }
}

}  // namespace PDF
