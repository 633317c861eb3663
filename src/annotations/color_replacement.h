// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/map.h"
#include "color/spaces/color.h"
#include "pdf/content/graphics_state.h"

// Changing the colour of an appearance stream without drawing it anew.
namespace PDF {

// That of the device space with as many components, such as "rg"; empty if there is none.
std::string_view GetColorOperator(const DOC::CColor& color, TPaintSide side);
// The components followed by the operator; nothing unless they are 1, 3 or 4.
std::optional<std::string> FormatColorOperator(std::string_view name, const DOC::CColor& color);

// From an operation that selects the old colour, such as "0 0 0 rg", to the one that selects the new.
using TColorReplacements = ZEB::CBasicMap<std::string, std::string>;

TColorReplacements BuildColorReplacementMap(const DOC::CColor& oldColor, const DOC::CColor& newColor);

// Replaces the first of those operations that stands at the start of the content. False if none does.
bool ReplaceColorOperator(std::string& content, const TColorReplacements& replacements);

}  // namespace PDF
