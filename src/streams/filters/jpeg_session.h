// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <csetjmp>
#include <cstdio>
#include <exception>
#include <utility>

// It needs <cstdio> first.
#include <jpeglib.h>

namespace ZEB {

class IErrorContext;

// What compression and decompression share: libjpeg's messages become reports, its fatal errors a result, and no
// exception passes through its frames.
class CJpegSession {
 public:
  CJpegSession(const CJpegSession&) = delete;
  CJpegSession& operator=(const CJpegSession&) = delete;

 protected:
  enum class Warnings { Serious, All };
  enum class OnFatalError { Report, Ignore };

  CJpegSession(IErrorContext* errorContext, Warnings warnings);
  ~CJpegSession() = default;

  template <typename Record>
  void Attach(Record& record) {
    record.err = &m_errorManager;
    record.client_data = this;
  }
  template <typename Session, typename Record>
  static Session& SessionOf(Record* record) {
    return *static_cast<Session*>(static_cast<CJpegSession*>(record->client_data));
  }

  // Runs calls of libjpeg; false after a fatal error. That error leaves `calls` by longjmp, libjpeg's only way out,
  // so `calls` must not hold anything with a destructor. Memory that the system refused libjpeg is no fault of the
  // data: it throws the out-of-memory error, as the library's own allocations do.
  template <typename Calls>
  bool Run(Calls calls, OnFatalError onFatalError = OnFatalError::Report) {
    if (setjmp(m_exit) == 0) {
      calls();
      RethrowFromCallback();
      return true;
    }
    RethrowFromCallback();
    ThrowIfMemoryRanOut();
    if (onFatalError == OnFatalError::Report) ReportFatalError();
    return false;
  }

  // Drops the warnings from here on, until they are reported again, and counts them from none.
  void SilenceWarnings() {
    m_isSilenced = true;
    m_droppedWarningCount = 0;
  }
  // The warnings dropped since they were last silenced, also where there is no error context to report them to.
  int GetDroppedWarningCount() const { return m_droppedWarningCount; }
  // Reports the warnings from here on, but for the first `repeated` of them, which a read of the same data before has
  // given already.
  void ReportWarnings(int repeated = 0) {
    m_isSilenced = false;
    m_repeatedWarnings = repeated;
    m_warningCount = 0;
  }
  // The warnings given, reported or only counted, since they were last reported again.
  int GetWarningCount() const { return m_warningCount; }
  // How often the entropy decoder has met a marker where it needed more bits, silenced or not, since the session began.
  int GetDataRunOutCount() const { return m_dataRunOutCount; }

  // Runs the body of a callback. An exception gives false, and is thrown again when libjpeg has returned.
  template <typename Body>
  bool Shield(Body body) noexcept {
    try {
      return body();
    } catch (...) {
      m_exception = std::current_exception();
      return false;
    }
  }

 private:
  static void OnErrorExit(j_common_ptr record);
  static void OnEmitMessage(j_common_ptr record, int level);
  static void OnOutputMessage(j_common_ptr record);

  void RethrowFromCallback();
  void ReportFatalError();
  void ThrowIfMemoryRanOut() const;

  IErrorContext* m_errorContext;
  Warnings m_warnings;
  jpeg_error_mgr m_errorManager;
  std::jmp_buf m_exit;
  char m_message[JMSG_LENGTH_MAX] = {};
  std::exception_ptr m_exception;
  bool m_isSilenced = false;
  int m_repeatedWarnings = 0;
  int m_warningCount = 0;
  int m_droppedWarningCount = 0;
  int m_dataRunOutCount = 0;
};

}  // namespace ZEB
