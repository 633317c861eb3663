// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>

#include "quarnel/com/interfaces.h"
#include "quarnel/quarnel.h"

namespace COM {

IClassFactory& GetConverterFactory();
IClassFactory& GetSignatureFactory();

// Nothing if the object is not one of ours.
std::optional<TQuarnelSignature*> FindSignatureHandle(const IPdfSignature* object);

}  // namespace COM
