// SPDX-License-Identifier: Apache-2.0
#include "streams/stream_error_handler.h"

#include <optional>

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
// line end that the format itself writes last stays.
std::u16string KeepOnItsLine(std::u16string text, bool isLineEnded) {
  const size_t end = isLineEnded && text.ends_with(u'\n') ? text.size() - 1 : text.size();
  for (size_t index = 0; index < end; ++index) {
    if (text[index] == u'\r' || text[index] == u'\n') text[index] = u' ';
  }
  return text;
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
  m_log->WriteText(KeepOnItsLine(FormatV(*format, args, TBackslash::Literal), m_atLineStart));
  m_log->Flush();
}

void CStreamErrorHandler::Log(const CContextError& error) {
  if (!HasLog()) return;
  if (m_atLineStart) Indent();
  m_log->Printf("0x%08X - %c - %S\n", error.GetCode(), SeverityLetter(error.GetSeverity()),
                KeepOnItsLine(GetBoundedMessage(error), false));
  for (const CErrorProperty& property : error.GetProperties()) {
    if (property.IsUsed()) continue;
    Indent();
    m_log->Printf("    - %s: %S\n", property.GetName(), KeepOnItsLine(property.GetText(), false));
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

}  // namespace ZEB
