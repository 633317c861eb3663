// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/content_operand.h"

#include "pdf/objects/values.h"

namespace PDF {

// Builds a real operand that holds its value both truncated and exact, without text.
CContentOperand CContentOperand::FromReal(double value) { return {Token::Real, TruncateReal(value), value, {}}; }

}  // namespace PDF
