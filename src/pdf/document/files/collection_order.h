// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pdf/objects/object_ptr.h"

namespace PDF {

// A new array of the file specifications, sorted by the first field that the collection dictionary names, and then by
// file name (ISO 32000-1, 12.3.5). Of neighbours that are the same object, one is kept.
CObjectPtr SortCollection(const CObjectPtr& collection, const CObjectPtr& fileSpecs);

}  // namespace PDF
