// SPDX-License-Identifier: Apache-2.0
#include "streams/stream_error_handler.h"

#include <optional>

#include "base/messages.h"

namespace ZEB {

std::u16string GetBoundedMessage(const IError& error) {
  std::u16string message = error.GetMessage();
  if (message.size() > kMaxMessageLength) {
    message.resize(kMaxMessageLength - IsHighSurrogate(message[kMaxMessageLength - 1]));
  }
  return message;
}

CStreamErrorHandler::CStreamErrorHandler(const CStreamPtr& stream, TextEncoding encoding) {
  if (IsUsable(stream)) m_log = MakeObject<CTextOutputStream>(stream, encoding, ByteOrderMark::Write);
}

void CStreamErrorHandler::OnReport(uint32_t code, TFormatArgs args) {
  const std::optional<std::u16string_view> format = FindMessage(code);
  if (!HasLog() || !format) return;
  if (m_atLineStart) Indent();
  m_log->FormatV(*format, args);
  m_atLineStart = format->ends_with(u'\n');
  m_log->Flush();
}

void CStreamErrorHandler::Log(const CContextError& error) {
  if (!HasLog()) return;
  if (m_atLineStart) Indent();
  m_log->Printf("0x%08X - %c - %S\n", error.GetCode(), SeverityLetter(error.GetSeverity()), GetBoundedMessage(error));
  for (const CErrorProperty& property : error.GetProperties()) {
    if (property.IsUsed()) continue;
    Indent();
    m_log->Printf("    - %s: %S\n", property.GetName(), property.GetText());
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
