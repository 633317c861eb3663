// SPDX-License-Identifier: Apache-2.0
#include "base/error.h"

#include <algorithm>
#include <utility>

#include "base/error_context.h"
#include "base/messages.h"
#include "base/trace.h"
#include "platform/system_error.h"

namespace ZEB {
namespace {

// The property that the text starts with as "%name%", if the error has it.
const CErrorProperty* FindPlaceholder(const CContextError& error, std::u16string_view text) {
  constexpr size_t kMaxNameLength = 19;
  if (!text.starts_with(u'%')) return nullptr;
  const size_t length = text.substr(1, kMaxNameLength + 1).find(u'%');
  return length != text.npos ? error.FindProperty(WideToAnsi(text.substr(1, length))) : nullptr;
}

}  // namespace

CContextError::CContextError(uint32_t code, TErrorProperties properties) : IError(code) {
  // Room also for what the contexts of a report commonly add: the file, the object, the place and the category.
  constexpr size_t kContextProperties = 4;
  m_properties.reserve(properties.size() + kContextProperties);
  for (const CErrorProperty& property : properties) AddProperty(property);
}

void CContextError::AddProperty(CErrorProperty property) {
  if (!FindProperty(property.GetName())) m_properties.push_back(std::move(property));
}

const CErrorProperty* CContextError::FindProperty(std::string_view name) const {
  const auto found = std::ranges::find(m_properties, name, &CErrorProperty::GetName);
  return found != m_properties.end() ? &*found : nullptr;
}

std::optional<CErrorProperty> CContextError::RemoveProperty(std::string_view name) {
  const auto found = std::ranges::find(m_properties, name, &CErrorProperty::GetName);
  if (found == m_properties.end()) return std::nullopt;
  std::optional<CErrorProperty> removed(std::move(*found));
  m_properties.erase(found);
  return removed;
}

std::u16string CError::GetMessage() const {
  const std::optional<std::u16string_view> text = FindMessage(GetCode());
  if (!text) {
    TraceInfo(kReportingComponent, "Message 0x%08X not found.", GetCode());
    return {};
  }
  std::u16string message;
  for (std::u16string_view rest = *text; !rest.empty();) {
    if (const CErrorProperty* property = FindPlaceholder(*this, rest)) {
      // A value that the log cuts off the message still gets its own line there.
      if (message.size() < kMaxMessageLength) property->MarkUsed();
      message += property->GetText();
      rest.remove_prefix(rest.find(u'%', 1) + 1);
    } else {
      message += rest.front();
      rest.remove_prefix(1);
    }
  }
  return message;
}

std::unique_ptr<CContextError> CError::Clone() const { return std::make_unique<CError>(*this); }

void CError::Throw() const { throw *this; }

std::u16string CWin32Error::GetMessage() const { return AnsiToWide(Platform::GetSystemErrorText(GetCode())); }

std::unique_ptr<CContextError> CWin32Error::Clone() const { return std::make_unique<CWin32Error>(*this); }

void CWin32Error::Throw() const { throw *this; }

std::unique_ptr<CContextError> MakeError(uint32_t code) {
  if (IsSystemCode(code)) return std::make_unique<CWin32Error>(code);
  return std::make_unique<CError>(code);
}

std::u16string GetMessageText(uint32_t code) { return MakeError(code)->GetMessage(); }

const CError& GetOutOfMemoryError() {
  static const CError kError(ZEB_ERROR_MEMORY_ALLOCATE);
  return kError;
}

namespace {

// The error takes room for the properties of a report when it is made: made when the library loads, where first
// asked for once memory has run out, it could not be made at all.
[[maybe_unused]] const CError& g_outOfMemoryError = GetOutOfMemoryError();

}  // namespace

}  // namespace ZEB
