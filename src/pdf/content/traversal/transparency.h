// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pdf/objects/object_ptr.h"

// Whether transparency can be reached from an object. Every resource counts, whether the content uses it or not.
namespace PDF {

// Through its resources or the appearances of its annotations. The page's own Group does not count.
bool PageUsesTransparency(const CObjectPtr& page);
bool ResourcesUseTransparency(const CObjectPtr& resources);
// A form, tiling pattern, appearance or glyph procedure.
bool StreamUsesTransparency(const CObjectPtr& stream);
bool ImageUsesTransparency(const CObjectPtr& image);
bool FontUsesTransparency(const CObjectPtr& font);

}  // namespace PDF
