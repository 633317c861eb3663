#include "validator/language_identifier.h"

#include "base/ascii.h"

namespace PDF {
namespace {

constexpr int kMaxSubtagLength = 8;

}  // namespace

bool IsLanguageIdentifier(std::u16string_view text, const CCompliance& compliance) {
  bool allowsDigits = false;
  int length = 0;
  for (const char16_t c : text) {
    if (c == u'-' && length > 0) {
      allowsDigits = compliance.code >= ePDF15;
      length = 0;
    } else if (!(ZEB::IsAlpha(c) || (allowsDigits && ZEB::IsDigit(c))) || ++length > kMaxSubtagLength) {
      return false;
    }
  }
  return text.empty() || length > 0;
}

}  // namespace PDF
