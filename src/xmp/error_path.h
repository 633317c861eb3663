// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace XMP {

// Puts a segment in front of the path that an error carries in the named property.
inline void PrependPathSegment(ZEB::CContextError& error, std::string_view property, std::u16string segment) {
  if (const std::optional<ZEB::CErrorProperty> path = error.RemoveProperty(property)) segment += u'/' + path->GetText();
  error.AddProperty(property, segment);
}

}  // namespace XMP
