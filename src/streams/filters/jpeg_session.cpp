// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/jpeg_session.h"

#include <jerror.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

#include "base/error.h"
#include "base/error_context.h"
#include "base/trace.h"
#include "streams/filters/dct_error.h"

namespace ZEB {
namespace {

// Messages that only some versions of libjpeg have, under the nearest code.
constexpr uint32_t JPEG_E_JERR_ARITH_NOTIMPL = JPEG_E_JERR_NOT_COMPILED;
constexpr uint32_t JPEG_E_JERR_SOS_NO_SOF = JPEG_E_JERR_SOF_BEFORE;
constexpr uint32_t JPEG_E_JWRN_BOGUS_ICC = JPEG_E_JMSG_NOMESSAGE;

// The versions of libjpeg number their messages differently, so the codes go by name.
constexpr uint32_t kMessageCodes[] = {
#define JMESSAGE(name, text) JPEG_E_##name,
#include <jerror.h>
};

// The code of a warning that matters for conformance only.
std::optional<uint32_t> GetConformanceCode(int message) {
  switch (message) {
    case JWRN_BOGUS_PROGRESSION:
      return SVAL_W_JPEG_BOGUS_PROGRESSION;
    case JWRN_EXTRANEOUS_DATA:
      return SVAL_W_JPEG_EXTRANEOUS_DATA;
    case JWRN_HUFF_BAD_CODE:
      return SVAL_W_JPEG_HUFF_BAD_CODE;
    case JWRN_NOT_SEQUENTIAL:
      return SVAL_W_JPEG_NOT_SEQUENTIAL;
    default:
      return std::nullopt;
  }
}

uint32_t GetErrorCode(int message) {
  const bool isKnown = message >= 0 && message < std::ssize(kMessageCodes);
  return GetConformanceCode(message).value_or(kMessageCodes[isKnown ? message : JMSG_NOMESSAGE]);
}

}  // namespace

CJpegSession::CJpegSession(IErrorContext* errorContext, Warnings warnings)
    : m_errorContext(errorContext), m_warnings(warnings) {
  jpeg_std_error(&m_errorManager);
  m_errorManager.error_exit = OnErrorExit;
  m_errorManager.emit_message = OnEmitMessage;
  m_errorManager.output_message = OnOutputMessage;
}

void CJpegSession::OnErrorExit(j_common_ptr record) {
  // libjpeg copes with an image that is closed before its last row.
  if (record->err->msg_code == JERR_TOO_LITTLE_DATA) return;
  auto& session = SessionOf<CJpegSession>(record);
  record->err->format_message(record, session.m_message);
  std::longjmp(session.m_exit, 1);
}

void CJpegSession::OnEmitMessage(j_common_ptr record, int level) {
  auto& session = SessionOf<CJpegSession>(record);
  const bool isWarning = level < 0;
  if (!isWarning) return;
  if (record->err->msg_code == JWRN_HIT_MARKER) ++session.m_dataRunOutCount;
  if (session.m_isSilenced) {
    ++session.m_droppedWarningCount;
    return;
  }
  if (!session.m_errorContext) return;
  if (session.m_repeatedWarnings > 0) {
    --session.m_repeatedWarnings;
    return;
  }
  ++session.m_warningCount;
  ++record->err->num_warnings;
  if (session.m_warnings == Warnings::All || !GetConformanceCode(record->err->msg_code)) OnOutputMessage(record);
}

void CJpegSession::OnOutputMessage(j_common_ptr record) {
  auto& session = SessionOf<CJpegSession>(record);
  record->err->format_message(record, session.m_message);
  session.Shield([&] {
    ReportError(session.m_errorContext, CDCTError(GetErrorCode(record->err->msg_code), session.m_message));
    return true;
  });
}

void CJpegSession::RethrowFromCallback() {
  if (m_exception) std::rethrow_exception(std::exchange(m_exception, nullptr));
}

void CJpegSession::ThrowIfMemoryRanOut() const {
  // The memory manager names the case: 1 and 3 are a request beyond what one allocation may take, which the data
  // decide; in the others the system had no memory to give.
  constexpr int kRequestsTooLarge[] = {1, 3};
  if (m_errorManager.msg_code != JERR_OUT_OF_MEMORY) return;
  if (std::ranges::find(kRequestsTooLarge, m_errorManager.msg_parm.i[0]) != std::end(kRequestsTooLarge)) return;
  GetOutOfMemoryError().Throw();
}

void CJpegSession::ReportFatalError() {
  if (GetErrorHandler(m_errorContext)) {
    ReportError(m_errorContext, CDCTError(GetErrorCode(m_errorManager.msg_code), m_message));
  } else {
    TraceDebug("libjpeg", "%s", m_message);
  }
}

}  // namespace ZEB
