// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

namespace PDF {

class CFont;
class CFontStore;
class CObjectPtr;

// Where a font dictionary stands. The element of a Type 0 font's DescendantFonts is a CIDFont by its place, so one
// whose Subtype names no CIDFont (none, an unknown one or that of a simple font) is read as a CIDFont of its
// program's kind, as readers do.
enum class FontPlace { Any, Descendant };

// A new font of the class that suits the dictionary; an embedded program overrules its Subtype. Null if it is no font.
std::unique_ptr<CFont> MakeFont(CFontStore& store, const CObjectPtr& dictionary, FontPlace place = FontPlace::Any);

}  // namespace PDF
