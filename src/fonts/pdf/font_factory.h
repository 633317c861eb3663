// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

namespace PDF {

class CFont;
class CFontStore;
class CObjectPtr;

// A new font of the class that suits the dictionary; an embedded program overrules its Subtype. Null if it is no font.
std::unique_ptr<CFont> MakeFont(CFontStore& store, const CObjectPtr& dictionary);

}  // namespace PDF
