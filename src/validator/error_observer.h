// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <unordered_map>

#include "pdf/objects/error_recorder.h"

namespace PDF {

class CValidator;

// How often each record was counted during one check, so that a repeat of the check can be counted without running it.
using TFindingTally = std::unordered_map<CErrorRecord*, int>;

// Receives the findings of a run from the error handler, keeps the validator's verdict and records them for the report.
class CValidatorErrorObserver : public CErrorRecorder {
 public:
  // While it lives, what is counted also goes into its tally, and at its end into that of the capture around it.
  class [[nodiscard]] CCapture {
   public:
    CCapture(CValidatorErrorObserver& observer, TFindingTally& tally);
    ~CCapture();
    CCapture(const CCapture&) = delete;
    CCapture& operator=(const CCapture&) = delete;

   private:
    CValidatorErrorObserver& m_observer;
    TFindingTally* m_outer;
  };

  explicit CValidatorErrorObserver(CValidator& validator);
  ~CValidatorErrorObserver() override;

  // Throws PDF_E_STOPPED if the validator is to stop at its first finding.
  void OnError(const ZEB::CContextError& error) override;
  // Also sets the handler's threshold: warnings count for PDF/A only.
  bool Attach() override;
  void Detach() override;

  // Counts the findings of a tally once more. Their effect on the verdict is in place already.
  void Replay(const TFindingTally& tally);
  // How many findings have been seen, whether or not their details are recorded.
  uint64_t GetFindingCount() const { return m_findingCount; }

 private:
  // Returns whether the run is to stop.
  bool Process(const ZEB::CContextError& error);
  void NoteLimit(uint32_t code);
  void NoteStreamError(const ZEB::CContextError& error);
  bool Counts(const ZEB::IError& error) const;
  void Tally(CErrorRecord* record, int count);

  CValidator& m_validator;
  bool m_countWarnings = false;
  ZEB::TReportThreshold m_savedThreshold = ZEB::TReportThreshold::Errors;
  TFindingTally* m_tally = nullptr;
  uint64_t m_findingCount = 0;
};

}  // namespace PDF
