// SPDX-License-Identifier: Apache-2.0
#include "converter/objects/language.h"

#include "converter/converter.h"
#include "validator/language_identifier.h"

namespace PDF {

bool IsForbiddenLanguage(const CConverter& converter, const CObjectPtr& value) {
  const CCompliance& target = converter.GetCompliance();
  return target.level == ConformanceLevel::A && value.IsString() && !IsLanguageIdentifier(value, target);
}

// ISO 19005-2 asks for the language of text (6.7.4) among the requirements of the logical structure (6.7): a
// language left out is logical structure information removed, though the tree stays.
bool DropsLanguage(CConverter& converter, std::string_view key, const CObjectPtr& value) {
  if (key != "Lang" || !IsForbiddenLanguage(converter, value)) return false;
  converter.AddMessage({TEventKind::Structure}, u"Remove invalid language identifier '" + value.GetText() + u"'.");
  return true;
}

}  // namespace PDF
