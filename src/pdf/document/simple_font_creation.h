// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fonts/installed/standard_fonts.h"
#include "pdf/document/document.h"

namespace PDF {

// The descriptor of a font that has the metrics of a standard font, with its own name and flags.
CObjectPtr MakeStandardFontDescriptor(const CObjectPtr& fontName, const CStandardFont& metrics, uint32_t flags,
                                      double missingWidth);

// Under this a document keeps a font that it has made.
std::u16string GetCreatedFontKey(std::u16string_view name, std::string_view encoding);

// The Encoding value of a new simple font: a name, or else a dictionary of differences from WinAnsiEncoding, which is
// made once and kept in `dictionaries`. Empty for no encoding.
CObjectPtr GetEncodingEntry(CFile& file, CDocument::TObjectMap& dictionaries, std::string_view encoding);

}  // namespace PDF
