// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

#include "xmp/schema/types.h"

// The text forms of the built-in value types: what a validator accepts, and what a repair makes of a value.
namespace XMP {

enum class TValueSyntax {
  eValid,
  eLax,  // Passes, except where values are checked strictly.
  eInvalid,
};

TValueSyntax CheckValue(TBuiltinKind kind, std::u16string_view text);

struct SNormalizedValue {
  enum class TOutcome {
    eUsable,
    eInvalid,   // The text may be kept as it is by a repair that removes no invalid values.
    eUnusable,  // The value is always removed.
  };

  TOutcome outcome;
  std::u16string text;  // Of a usable value.
};

SNormalizedValue NormalizeValue(TBuiltinKind kind, std::u16string_view text);

// A media type of RFC 2046 without parameters, such as "image/jpeg": what ISO 19005 takes for a MIMEType value and
// for the Subtype of an embedded file.
bool IsMimeType(std::u16string_view text);

// 8, 4, 4, 4 and 12 hexadecimal digits with hyphens between them.
bool IsUuid(std::u16string_view text);

// Whether a literal has the form of the simple type of that name.
bool IsSimpleTypeValue(std::u16string_view typeName, std::u16string_view text);

}  // namespace XMP
