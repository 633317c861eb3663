// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_codes.h"
#include "base/error_property.h"

namespace ZEB {

// A code is: bit 31 error, bits 24-30 class, bits 16-23 facility, bit 15 warning, bits 0-14 number.
inline constexpr uint32_t kErrorBit = 0x80000000;
inline constexpr uint32_t kWarningBit = 0x00008000;

enum class TSeverity { Information = 0, Warning = 1, Error = 2 };

constexpr TSeverity SeverityOf(uint32_t code) {
  if (code & kErrorBit) return TSeverity::Error;
  return code & kWarningBit ? TSeverity::Warning : TSeverity::Information;
}
constexpr char SeverityLetter(TSeverity severity) { return "IWE"[static_cast<int>(severity)]; }

// The codes of the operating system (platform/system_error.h), which the message list does not hold.
constexpr bool IsSystemCode(uint32_t code) { return code != 0 && code < kWarningBit; }

// Logs, reports and the API cut a message to this many characters.
inline constexpr size_t kMaxMessageLength = 511;

class CContextError;

// A failure, a warning or a finding. Thrown by value and caught as `const IError&`, or reported to an error context.
class IError {
 public:
  virtual ~IError() = default;

  uint32_t GetCode() const { return m_code; }
  virtual TSeverity GetSeverity() const { return SeverityOf(m_code); }
  // Empty when the code has no text.
  virtual std::u16string GetMessage() const = 0;

  virtual std::unique_ptr<CContextError> Clone() const = 0;
  // Throws a copy, for those who hold the error by reference.
  [[noreturn]] virtual void Throw() const = 0;

 protected:
  explicit IError(uint32_t code) : m_code(code) {}
  IError(const IError&) = default;
  IError& operator=(const IError&) = default;

 private:
  uint32_t m_code;
};

// An error with named properties, in the order they were added. Every concrete error is one.
class CContextError : public IError {
 public:
  // The first value given for a name stays.
  void AddProperty(CErrorProperty property);
  template <class T>
  void AddProperty(std::string_view name, const T& value) {
    if (!FindProperty(name)) AddProperty(CErrorProperty(name, value));
  }

  const CErrorProperty* FindProperty(std::string_view name) const;
  const std::vector<CErrorProperty>& GetProperties() const { return m_properties; }

  std::optional<CErrorProperty> RemoveProperty(std::string_view name);
  void RemoveProperties() { m_properties.clear(); }

 protected:
  CContextError(uint32_t code, TErrorProperties properties);

 private:
  std::vector<CErrorProperty> m_properties;
};

// An error whose text is in the message list.
class CError : public CContextError {
 public:
  explicit CError(uint32_t code, TErrorProperties properties = {}) : CContextError(code, properties) {}

  // Fills each %name% from the property of that name and marks it used; other placeholders stay as they are.
  std::u16string GetMessage() const override;
  std::unique_ptr<CContextError> Clone() const override;
  [[noreturn]] void Throw() const override;
};

// An error of the operating system, under the number that the API's callers know from Windows.
class CWin32Error : public CContextError {
 public:
  explicit CWin32Error(uint32_t code, TErrorProperties properties = {}) : CContextError(code, properties) {}

  TSeverity GetSeverity() const override { return TSeverity::Error; }
  std::u16string GetMessage() const override;
  std::unique_ptr<CContextError> Clone() const override;
  [[noreturn]] void Throw() const override;
};

// A CWin32Error for a code of the operating system, else a CError.
std::unique_ptr<CContextError> MakeError(uint32_t code);

// The text of any code with its placeholders unfilled; empty when it has none.
std::u16string GetMessageText(uint32_t code);

// Has no properties, so throwing a copy of it allocates nothing.
const CError& GetOutOfMemoryError();

}  // namespace ZEB
