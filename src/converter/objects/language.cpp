// SPDX-License-Identifier: Apache-2.0
#include "converter/objects/language.h"

#include "converter/converter.h"
#include "validator/language_identifier.h"

namespace PDF {

bool IsForbiddenLanguage(const CConverter& converter, const CObjectPtr& value) {
  const CCompliance& target = converter.GetCompliance();
  return target.level == ConformanceLevel::A && value.IsString() && !IsLanguageIdentifier(value, target);
}

bool DropsLanguage(CConverter& converter, std::string_view key, const CObjectPtr& value) {
  if (key != "Lang" || !IsForbiddenLanguage(converter, value)) return false;
  converter.AddMessage({TEventKind::Structure}, u"Remove invalid language identifier '" + value.GetText() + u"'.");
  return true;
}

}  // namespace PDF
