// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "pdf/document/document.h"

namespace PDF {

inline constexpr std::string_view kSignerComponent = "PDF Signer";

// Makes a signature field with its widget, named after the highest "Signature%d" of the form, and enters it into the
// page, the form and the logical structure. The rectangle is one of the page as it is displayed; the appearance may be
// empty, and a widget without one whose rectangle is a line is placed at the line's first corner. The field is left to
// be written once it has its value.
CObjectPtr AddSignatureField(CDocument& document, const CPage& page, const CRect& rect, const CObjectPtr& appearance);

// Appends to the array under a key, which is made if there is none, and marks what has changed.
void AppendToEntry(const CObjectPtr& dictionary, std::string_view key, const CObjectPtr& value);

}  // namespace PDF
