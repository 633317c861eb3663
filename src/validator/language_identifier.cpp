// SPDX-License-Identifier: Apache-2.0
#include "validator/language_identifier.h"

#include "base/ascii.h"

namespace PDF {
namespace {

// Tests the form of a language identifier, subtags of one to eight characters joined by hyphens,
// without looking up whether the language exists. The overload for objects first searches the raw
// string for zero characters, then passes the decoded text on.
constexpr int kMaxSubtagLength = 8;

// In PDFDocEncoding, UTF-8, or UTF-16 after its byte order mark.
bool HoldsZero(std::string_view bytes) {
  if (!bytes.starts_with("\xFE\xFF") && !bytes.starts_with("\xFF\xFE")) return bytes.find('\0') != bytes.npos;
  // Starts after the byte order mark and steps by whole units, since one zero byte is normal in
  // UTF-16.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    if (bytes[i] == '\0' && bytes[i + 1] == '\0') return true;
  }
  return false;
}

}  // namespace

bool IsLanguageIdentifier(std::u16string_view text, const CCompliance& compliance) {
  bool allowsDigits = false;
  int length = 0;
  for (const char16_t c : text) {
    // A hyphen with no subtag before it falls through and is refused, as in "en--US". Digits are
    // allowed only after the first hyphen, and only from ePDF15 on: "es-419" fails before that.
    if (c == u'-' && length > 0) {
      allowsDigits = compliance.code >= ePDF15;
      length = 0;
    } else if (!(ZEB::IsAlpha(c) || (allowsDigits && ZEB::IsDigit(c))) || ++length > kMaxSubtagLength) {
      return false;
    }
  }
  // Empty text passes, but a trailing hyphen as in "en-" leaves length at 0 and fails.
  return text.empty() || length > 0;
}

bool IsLanguageIdentifier(const CObjectPtr& value, const CCompliance& compliance) {
  return !HoldsZero(value.GetStringValue()) && IsLanguageIdentifier(value.GetText(), compliance);
}

}  // namespace PDF
