// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/error.h"

namespace PDF {

// Builds findings that carry their object number as a property, left out when it is 0, and that
// copy and throw as their own type.
CError::CError(uint32_t code, int objectNumber, ZEB::TErrorProperties properties) : ZEB::CError(code) {
  if (objectNumber != 0) AddProperty(kObjectNumberProperty, objectNumber);
  for (const ZEB::CErrorProperty& property : properties) AddProperty(property);
}

std::unique_ptr<ZEB::CContextError> CError::Clone() const { return std::make_unique<CError>(*this); }

void CError::Throw() const { throw *this; }

}  // namespace PDF
