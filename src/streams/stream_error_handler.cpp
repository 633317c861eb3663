// SPDX-License-Identifier: Apache-2.0
#include "streams/stream_error_handler.h"

#include <optional>

#include "base/ascii.h"
#include "base/format.h"
#include "base/messages.h"

namespace ZEB {

std::u16string GetBoundedMessage(const IError& error) {
  std::u16string message = error.GetMessage();
  if (message.size() > kMaxMessageLength) {
    message.resize(kMaxMessageLength - IsHighSurrogate(message[kMaxMessageLength - 1]));
  }
  return message;
}

namespace {

// A text of the document, such as the name of a font, may hold line ends, which would begin a line that is not the
// log's own, such as one that tells of a conversion that succeeded. Within a line of the log they are spaces; only the
// line end that the format itself writes last stays. Its other control characters (C0 and DEL), such as the escape
// that begins a terminal's command or a NUL, are written as \xHH, so that the log shows them and a terminal that
// shows the log obeys none of them.
std::u16string AsLogLine(std::u16string_view text, bool isLineEnded) {
  constexpr char16_t kDelete = 0x7F;
  const size_t end = isLineEnded && text.ends_with(u'\n') ? text.size() - 1 : text.size();
  std::u16string line;
  line.reserve(text.size());
  for (size_t index = 0; index < end; ++index) {
    const char16_t c = text[index];
    if (c == u'\r' || c == u'\n') {
      line += u' ';
    } else if (c < u' ' || c == kDelete) {
      line += u"\\x";
      line += kHexDigits[c >> 4];
      line += kHexDigits[c & 0xF];
    } else {
      line += c;
    }
  }
  line += text.substr(end);
  return line;
}

}  // namespace

CStreamErrorHandler::CStreamErrorHandler(const CStreamPtr& stream, TextEncoding encoding) {
  if (IsUsable(stream)) m_log = MakeObject<CTextOutputStream>(stream, encoding, ByteOrderMark::Write);
}

void CStreamErrorHandler::OnReport(uint32_t code, TFormatArgs args) {
  const std::optional<std::u16string_view> format = FindMessage(code);
  if (!HasLog() || !format) return;
  if (m_atLineStart) Indent();
  m_atLineStart = format->ends_with(u'\n');
  m_log->WriteText(AsLogLine(FormatV(*format, args, TBackslash::Literal), m_atLineStart));
  m_log->Flush();
}

void CStreamErrorHandler::Log(const CContextError& error) {
  if (!HasLog()) return;
  if (m_atLineStart) Indent();
  m_log->Printf("0x%08X - %c - %S\n", error.GetCode(), SeverityLetter(error.GetSeverity()),
                AsLogLine(GetBoundedMessage(error), false));
  for (const CErrorProperty& property : error.GetProperties()) {
    if (property.IsUsed()) continue;
    Indent();
    m_log->Printf("    - %s: %S\n", property.GetName(), AsLogLine(property.GetText(), false));
  }
  m_atLineStart = true;
  m_log->Flush();
}

void CStreamErrorHandler::Indent() {
  for (int level = 0; level < GetNestingLevel(); ++level) m_log->WriteText("  ");
}

const char16_t* CAPIErrorHandler::GetErrorMessage() {
  if (m_keptError && m_keptError->GetCode() == GetLastCode()) {
    m_message = GetBoundedMessage(*m_keptError);
    return m_message.c_str();
  }
  m_message = GetMessageText(GetLastCode());
  return m_message.empty() || m_message.find(u'%') != m_message.npos ? nullptr : m_message.c_str();
}

void CAPIErrorHandler::OnReportError(CContextError& error) {
  m_keptError.reset();
  CStreamErrorHandler::OnReportError(error);
}

void CAPIErrorHandler::Log(const CContextError& error) {
  if (m_logsErrors) CStreamErrorHandler::Log(error);
  m_keptError = error.Clone();
}

CErrorLogging::CErrorLogging(IErrorContext* context)
    : m_handler(dynamic_cast<CAPIErrorHandler*>(GetErrorHandler(context))) {
  if (!m_handler) return;
  m_previous = m_handler->LogsErrors();
  m_handler->SetLogsErrors(true);
}

CErrorLogging::~CErrorLogging() {
  if (m_handler) m_handler->SetLogsErrors(m_previous);
}

}  // namespace ZEB
