// SPDX-License-Identifier: Apache-2.0
#include "validator/error_observer.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/trace.h"
#include "pdf/objects/error.h"
#include "validator/validator.h"

namespace PDF {
namespace {

// Forms that paint each other twice over multiply their counts beyond any range.
void AddCount(int& total, int count) { total += std::min(count, std::numeric_limits<int>::max() - total); }

}  // namespace

// The exchange installs the new tally and keeps the one it displaces, which is null for the
// outermost capture. Captures nest like scopes and must end in reverse order, or the wrong tally
// is put back.
CValidatorErrorObserver::CCapture::CCapture(CValidatorErrorObserver& observer, TFindingTally& tally)
    : m_observer(observer), m_outer(std::exchange(observer.m_tally, &tally)) {}

CValidatorErrorObserver::CCapture::~CCapture() {
  // The outer tally goes back in place before the loop, so that Tally writes into it and not into
  // the map being walked. A record counted 3 times here and 2 times outside ends at 5 there;
  // without an outer tally the loop adds nothing.
  const TFindingTally& tally = *std::exchange(m_observer.m_tally, m_outer);
  for (const auto& [record, count] : tally) m_observer.Tally(record, count);
}

CValidatorErrorObserver::CValidatorErrorObserver(CValidator& validator)
    : CErrorRecorder(ZEB::GetErrorHandler(&validator)), m_validator(validator) {}

CValidatorErrorObserver::~CValidatorErrorObserver() { CValidatorErrorObserver::Detach(); }

bool CValidatorErrorObserver::Attach() {
  ZEB::CErrorHandler* handler = GetHandler();
  if (!handler) return false;
  // Saved on the first attach only. A second call would otherwise save the threshold set below,
  // and Detach would restore that one.
  if (!IsAttached()) m_savedThreshold = handler->GetThreshold();
  m_countWarnings = m_validator.GetCompliance().isPdfA;
  handler->SetThreshold(m_countWarnings ? ZEB::TReportThreshold::Warnings : ZEB::TReportThreshold::Errors);
  return CErrorRecorder::Attach();
}

void CValidatorErrorObserver::Detach() {
  // Asked before the base class detaches. An attached observer has a handler, since Attach gives
  // up without one.
  if (IsAttached()) GetHandler()->SetThreshold(m_savedThreshold);
  CErrorRecorder::Detach();
}

void CValidatorErrorObserver::OnError(const ZEB::CContextError& error) {
  if (!Counts(error)) return;
  ++m_findingCount;
  const bool stop = Process(error);
  // Recorded and tallied before the throw, so the finding that stops the run is still in the
  // report. Without details there is no record, and a capture's tally stays empty.
  if (m_validator.m_switches.recordDetails) Tally(&Record(error), 1);
  if (stop) throw ZEB::CError(PDF_E_STOPPED);
}

void CValidatorErrorObserver::Replay(const TFindingTally& tally) {
  for (const auto& [record, count] : tally) {
    // A record at 3 whose tally says 3 goes to 6. The tally of a surrounding capture grows too,
    // but m_findingCount does not.
    AddCount(record->count, count);
    Tally(record, count);
  }
}

bool CValidatorErrorObserver::Counts(const ZEB::IError& error) const {
  const ZEB::TSeverity severity = error.GetSeverity();
  return severity == ZEB::TSeverity::Error || (severity == ZEB::TSeverity::Warning && m_countWarnings);
}

void CValidatorErrorObserver::Tally(CErrorRecord* record, int count) {
  if (m_tally) AddCount((*m_tally)[record], count);
}

bool CValidatorErrorObserver::Process(const ZEB::CContextError& error) {
  const uint32_t code = error.GetCode();
  const TIssues category = GetIssueCategory(error);
  CVerdict& verdict = m_validator.m_verdict;
  verdict.hasFindings = true;
  // A category given with the finding replaces the default; the two are not merged.
  verdict.issues |= category.IsEmpty() ? GetDefaultIssueCategory(code) : category;

  NoteLimit(code);
  if (m_validator.m_switches.streamErrorTracking && IsStreamErrorCode(code)) NoteStreamError(error);

  // Such findings leave their mark in hasFindings and issues, but neither clear conforms nor stop
  // the run.
  if (IsStructureValidationCode(code) || m_validator.m_checkingCreatedAppearance) return false;
  verdict.conforms = false;
  // Reporting PDF_E_STOPPED itself must not throw once more.
  return m_validator.m_walking && m_validator.m_switches.stopOnFirstFinding && code != PDF_E_STOPPED;
}

void CValidatorErrorObserver::NoteLimit(uint32_t code) {
  CAnalysisResults& results = m_validator.m_results;
  switch (code) {
    // PDF/A-2 sets no limit on arrays and dictionaries (ISO 19005-2, 6.1.13).
    case PDF_W_ARRAYSIZE:
    case PDF_W_DICTCAPACITY:
      results.upgradeHint = true;
      if (m_validator.m_countContainerLimits) results.documentFlags.Set(TDocumentFlag::StructureProblem);
      break;
    case PDF_W_REALVAL:
    case PDF_W_NUMBERVAL:
      // CheckKeys clears this switch while it runs, so its findings give no hint.
      if (m_validator.m_countNumericLimits) results.upgradeHint = true;
      break;
    case PDF_W_GSSTACK:
    case PDF_E_QNESTING:
    case PDF_E_GSSTACK:
      results.graphicsStateNestingExceeded = true;
      break;
    default:
      break;
  }
}

void CValidatorErrorObserver::NoteStreamError(const ZEB::CContextError& error) {
  const ZEB::CErrorProperty* number = error.FindProperty(kObjectNumberProperty);
  // Without a number, or with 0, there is no object to mark and only a trace is left.
  if (number && number->GetValue() != 0) {
    m_validator.MarkObject(static_cast<int>(number->GetValue()), TObjectMark::StreamError);
  } else {
    ZEB::TraceDebug(kValidatorComponent, "Unable to determine object number for stream error.");
  }
}

}  // namespace PDF
