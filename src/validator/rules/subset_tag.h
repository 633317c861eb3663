// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string_view>

#include "pdf/objects/object_ptr.h"

namespace PDF {

// ISO 32000-1, 9.6.4: "ABCDEF+Name". The six characters may be any.
inline bool HasSubsetTag(const CObjectPtr& name) {
  constexpr size_t kTagLength = 6;
  const std::string_view text = name.GetName();
  return text.size() > kTagLength && text[kTagLength] == '+';
}

// Of the font dictionary or of its descendant.
inline bool HasTaggedBaseFont(const CObjectPtr& font) {
  return HasSubsetTag(font["BaseFont"]) || HasSubsetTag(font["DescendantFonts"][0]["BaseFont"]);
}

}  // namespace PDF
