// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

#include "pdf/objects/object_ptr.h"

namespace PDF {

class CConverter;

// What becomes of an action under the key A: a GoTo action turns into its destination, which belongs under Dest.
struct CConvertedAction {
  bool IsDestination() const { return key == "Dest"; }

  std::string_view key;
  CObjectPtr value;  // Empty if the action is removed.
};
CConvertedAction ConvertAction(CConverter& converter, const CObjectPtr& action);
// Where only an action may stand, as in a chain or a link's PA, a GoTo action stays one.
CObjectPtr ConvertStandingAction(CConverter& converter, const CObjectPtr& action);

// Nothing is reported of an action without a type.
void ReportRemovedAction(CConverter& converter, const CObjectPtr& action);
// An action, or an array of them, with every action that follows: all go when the first does.
void ReportRemovedActions(CConverter& converter, const CObjectPtr& actions);

// UTF-8 with all but printable ASCII escaped. A text whose per cent signs all begin escapes keeps them.
std::string EncodeURIText(std::u16string_view text);

}  // namespace PDF
