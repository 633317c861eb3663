// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <vector>

#include "pdf/objects/object_ptr.h"

// Ways of reading a file that several rules share.
namespace PDF {

// A reference to an object that does not exist is as good as no entry (ISO 32000-1, 7.3.10).
inline bool IsPresent(const CObjectPtr& value) { return !value.IsNull(); }

// For an entry that holds one value or an array of them.
std::vector<CObjectPtr> GetOneOrMany(const CObjectPtr& value);
// The elements of an array, and none of anything else.
std::vector<CObjectPtr> GetElements(const CObjectPtr& array);

// Reads to the end, for the findings of the decoders. False if that fails.
bool ReadAndDiscard(const ZEB::CStreamPtr& data);

// Calls visit for a value and then for each dictionary and array written into it, but not for what it refers to.
void ForEachWrittenValue(const CObjectPtr& value, const std::function<void(const CObjectPtr&)>& visit, int depth = 0);

}  // namespace PDF
