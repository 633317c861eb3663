// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

#include "pdf/document/document.h"

namespace PDF {

// Under this a document keeps a font that it has made.
std::u16string GetCreatedFontKey(std::u16string_view name, std::string_view encoding);

// The Encoding value of a new simple font: a name, or else a dictionary of differences from WinAnsiEncoding, which is
// made once and kept in `dictionaries`. Empty for no encoding.
CObjectPtr GetEncodingEntry(CFile& file, CDocument::TObjectMap& dictionaries, std::string_view encoding);

}  // namespace PDF
