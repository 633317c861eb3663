// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "pdf/objects/object_ptr.h"

namespace PDF {

// Whether a Parent chain that leads back into itself is traced.
enum class TLoopTrace : bool { Silent, Written };

// The value of an inheritable form-field key: from the dictionary, else from its Parent chain, else from `acroForm`.
CObjectPtr GetInheritedFieldValue(const CObjectPtr& field, std::string_view key, const CObjectPtr& acroForm = {},
                                  TLoopTrace loopTrace = TLoopTrace::Written);

}  // namespace PDF
