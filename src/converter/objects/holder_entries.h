// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "converter/objects/roles.h"
#include "pdf/objects/object_ptr.h"
#include "validator/key_rules.h"

// What the conversions of a page and of the catalog have in common. Both fill an output dictionary that exists already.
namespace PDF {

class CConverter;

// Stores the copy of the value, if there is one.
void CopyEntry(CConverter& converter, const CObjectPtr& target, std::string_view key, const CObjectPtr& value,
               TRole role);

// For the AF entry, which only PDF/A-3 keeps. The files join those that the target has collected meanwhile.
void CopyAssociatedFiles(CConverter& converter, const CObjectPtr& target, const CObjectPtr& files);

}  // namespace PDF
