#pragma once

#include <string_view>

#include "pdf/document/document.h"

namespace PDF {

inline constexpr std::string_view kSignerComponent = "PDF Signer";

// Makes a signature field with its widget, and enters it into the page, the form and the logical structure. The
// rectangle is one of the page as it is displayed; the appearance may be empty.
void AddSignatureField(CDocument& document, const CPage& page, const CRect& rect, const CObjectPtr& appearance,
                       const CObjectPtr& signature);

// Appends to the array under a key, which is made if there is none, and marks what has changed.
void AppendToEntry(const CObjectPtr& dictionary, std::string_view key, const CObjectPtr& value);

}  // namespace PDF
